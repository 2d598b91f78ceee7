# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model, so std::thread works),
# linked statically, with the Windows libraries from the prefix that scripts/setup-windows builds.
# CTest runs every test program through Wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KAVREL_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KAVREL_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KAVREL_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${KAVREL_MINGW_HOST}-windres)
set(CMAKE_AR ${KAVREL_MINGW_HOST}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${KAVREL_MINGW_HOST}-ranlib CACHE FILEPATH "")

# The library prefix: $KAVREL_WINDOWS_PREFIX, else the link to the current one that setup-windows keeps.
if(DEFINED ENV{KAVREL_WINDOWS_PREFIX} AND NOT "$ENV{KAVREL_WINDOWS_PREFIX}" STREQUAL "")
  set(KAVREL_WINDOWS_PREFIX "$ENV{KAVREL_WINDOWS_PREFIX}")
else()
  set(KAVREL_WINDOWS_PREFIX "/var/cache/kavrel/windows")
endif()
if(NOT EXISTS "${KAVREL_WINDOWS_PREFIX}/recipe.txt")
  message(FATAL_ERROR "No Windows library prefix at ${KAVREL_WINDOWS_PREFIX}: run scripts/setup-windows")
endif()
# Resolve the link once, so a later setup run that moves it does not change a configured build.
get_filename_component(KAVREL_WINDOWS_PREFIX "${KAVREL_WINDOWS_PREFIX}" REALPATH)

# Find libraries and headers only in the prefix and the toolchain's own sysroot, never in the host's
# /usr. Header-only libraries come from the prefix's "headers" folder, which links to nothing else.
set(CMAKE_FIND_ROOT_PATH "${KAVREL_WINDOWS_PREFIX}" "/usr/${KAVREL_MINGW_HOST}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_INCLUDE_PATH "${KAVREL_WINDOWS_PREFIX}/headers")

# pkg-config reads the prefix's .pc files alone.
set(ENV{PKG_CONFIG_LIBDIR} "${KAVREL_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})

# One self-contained .exe: no libstdc++, libgcc or winpthread DLLs beside it. The program ships as
# one download: every function and object gets a section of its own (the flags below) and the link
# drops the sections that nothing calls.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--gc-sections")

# Tests run through Wine, in $WINEPREFIX or else a prefix kept in the build folder.
find_program(KAVREL_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run;${CMAKE_BINARY_DIR}/wine-prefix")

# GCC 12 reports false -Wrestrict errors inside std::string's inlined copies (fixed in GCC 13).
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
