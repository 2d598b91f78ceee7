# Shared compile settings for every target of the project.
#
# Headers are included from the repository root ("kavrel-bundle/src/format/archive.hpp", "ui/runtime/app.hpp"),
# so a name says which module it comes from; CMake link dependencies keep the layers apart.

if(KAVREL_SANITIZE)
  add_compile_options(-fsanitize=${KAVREL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KAVREL_SANITIZE})
  # AddressSanitizer and UndefinedBehaviorSanitizer programs link at a fixed address: as
  # position-independent programs they carried some 65 MB of relocations (mostly the undefined-
  # behaviour checks' static data), which every start applied, and the installer reads its whole
  # file at start. The process tests start it hundreds of times. ThreadSanitizer needs PIE.
  if(KAVREL_SANITIZE MATCHES "address" AND NOT KAVREL_FUZZ)
    add_link_options(-no-pie)
  endif()
endif()

# Host programs link with mold where it is installed (scripts/setup-host installs it): a test
# program's link takes a third of GNU ld's CPU and a fifth of its wall time, and there are some
# eighty of them in each build. The cross build keeps GNU ld, since mold makes no Windows programs.
if(NOT CMAKE_CROSSCOMPILING)
  find_program(KAVREL_MOLD mold)
  if(KAVREL_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

# The Windows Release programs are what ships: linked without their symbol tables (about half of
# the file).
if(WIN32)
  add_link_options($<$<CONFIG:Release>:-s>)
endif()

function(kavrel_target_settings target)
  target_compile_features(${target} PUBLIC cxx_std_23)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
      -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
      -Wimplicit-fallthrough)
    if(KAVREL_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
  # In a unity build every source is an included file, so GCC takes a coroutine frame or template
  # that holds a type from a source's anonymous namespace for one defined in a header. And GCC 12's
  # may-be-uninitialised analysis of inlined std::optional and std::variant code, false on its own
  # often enough, then reports different false cases for each way the sources are batched; the
  # certain form (-Wuninitialized) stays on.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE
      "$<$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>:-Wno-subobject-linkage;-Wno-maybe-uninitialized>")
  endif()
endfunction()

# kavrel_library(NAME SOURCES... [DEPS ...]): a static library whose headers are included from the root.
function(kavrel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  kavrel_target_settings(${name})
endfunction()

if(KAVREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KAVREL_FUZZ needs clang (the fuzz preset uses clang++-16)")
  endif()
  # Coverage instrumentation for everything the targets link.
  add_compile_options(-fsanitize=fuzzer-no-link)
  # libstdc++ 12 guards <expected> behind __cpp_concepts >= 202002L. Clang 16 implements the
  # C++20 concepts that value stands for but still reports 201907L, so the fuzz build states it.
  add_compile_options(-Wno-builtin-macro-redefined -Wno-macro-redefined -D__cpp_concepts=202002L)
endif()
