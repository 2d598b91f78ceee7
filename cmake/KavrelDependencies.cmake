# Third-party libraries. Every one of them is installed by scripts/setup-host (or, for the Windows
# build, scripts/setup-windows); nothing is copied into the repository.

find_package(PkgConfig REQUIRED)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)

if(NOT WIN32)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
endif()

# toml++ is used header-only with exceptions off. Debian's compiled library is built with exceptions,
# so it is never linked; only its headers are used.
find_path(TOMLPP_INCLUDE_DIR toml++/toml.h REQUIRED)
add_library(kavrel_tomlplusplus INTERFACE)
target_include_directories(kavrel_tomlplusplus SYSTEM INTERFACE "${TOMLPP_INCLUDE_DIR}")
target_compile_definitions(kavrel_tomlplusplus INTERFACE
  TOML_HEADER_ONLY=1 TOML_EXCEPTIONS=0 TOML_ENABLE_UNRELEASED_FEATURES=1 TOML_ENABLE_FORMATTERS=0)

# fmt, header-only (GCC 12 has no <format>).
find_path(FMT_INCLUDE_DIR fmt/format.h REQUIRED)
add_library(kavrel_fmt INTERFACE)
target_include_directories(kavrel_fmt SYSTEM INTERFACE "${FMT_INCLUDE_DIR}")
target_compile_definitions(kavrel_fmt INTERFACE FMT_HEADER_ONLY=1)

# nlohmann-json, header-only (the action registry builds actions from JSON arguments).
find_path(NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp REQUIRED)
add_library(kavrel_json INTERFACE)
target_include_directories(kavrel_json SYSTEM INTERFACE "${NLOHMANN_JSON_INCLUDE_DIR}")
