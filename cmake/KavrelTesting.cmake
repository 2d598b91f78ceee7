# GoogleTest is built from Debian's source (/usr/src/googletest), so the same tests can be built
# with any toolchain, the Windows cross compiler included.
set(KAVREL_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory("${KAVREL_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/_googletest" EXCLUDE_FROM_ALL SYSTEM)

if(WIN32)
  add_library(kavrel_unbuffered_test_output OBJECT "${CMAKE_CURRENT_LIST_DIR}/unbuffered_test_output.cpp")
endif()

# A test program's own sources compile at -Og in every build: the libraries they test keep the
# build's level (as shipped, or -O0 under the sanitizers), while the test code, mostly GoogleTest's
# expanded assertions, costs 25-40 % less to compile than at -O2 or -O3, and about a fifth less than
# at -O0 once a sanitizer instruments every stack slot -O0 keeps. Set on the precompiled header too,
# so that both agree.
function(kavrel_test_code_settings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Og)
  endif()
endfunction()

# The test programs share one precompiled header: GoogleTest's and GoogleMock's headers and the
# standard headers most tests include, parsed once per build instead of once per test object (most
# test programs are one unity object). Reuse needs the same flags, which kavrel_target_settings
# gives every test. The libraries go without: their objects are mostly code generation, and a shared
# header of the standard library alone saved nothing measurable there. Clang refuses a header built
# with other flags outright, and in the cross build it saved next to nothing, so both go without.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_CROSSCOMPILING)
  set(kavrel_pch_default ON)
else()
  set(kavrel_pch_default OFF)
endif()
option(KAVREL_PCH "Build the test programs with one shared precompiled header" ${kavrel_pch_default})
if(KAVREL_PCH)
  add_library(kavrel_test_pch OBJECT "${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp")
  target_link_libraries(kavrel_test_pch PRIVATE GTest::gmock GTest::gtest)
  kavrel_target_settings(kavrel_test_pch)
  kavrel_test_code_settings(kavrel_test_pch)
  target_precompile_headers(kavrel_test_pch PRIVATE
    <gmock/gmock.h> <gtest/gtest.h>
    <algorithm> <array> <chrono> <cmath> <cstddef> <cstdint> <expected> <filesystem> <functional>
    <memory> <optional> <span> <string> <string_view> <utility> <vector>)
endif()

# kavrel_test(NAME SOURCES... DEPS ... [LABELS ...] [SHARDS N] [SLOW]): one GoogleTest program,
# registered with CTest. SHARDS splits a long program into N CTest tests (NAME.1 ... NAME.N, each
# running every Nth of its cases through GoogleTest's sharding), so that its cases run side by side
# on a machine with cores to spare. SLOW starts its tests before the others: in a fresh build CTest
# knows no test's time and would otherwise start them in the order they were added, leaving a long
# one to run alone at the end. Set further properties on its tests with kavrel_test_properties.
function(kavrel_test name)
  cmake_parse_arguments(ARG "SLOW" "SHARDS" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  kavrel_target_settings(${name})
  kavrel_test_code_settings(${name})
  if(KAVREL_PCH)
    target_precompile_headers(${name} REUSE_FROM kavrel_test_pch)
  endif()
  if(WIN32)
    target_link_libraries(${name} PRIVATE kavrel_unbuffered_test_output)
  endif()
  set(tests ${name})
  if(ARG_SHARDS GREATER 1)
    set(tests "")
    foreach(shard RANGE 1 ${ARG_SHARDS})
      math(EXPR index "${shard} - 1")
      add_test(NAME ${name}.${shard} COMMAND ${name})
      # A property of its own, so that a later ENVIRONMENT of the test's does not replace it.
      set_tests_properties(${name}.${shard} PROPERTIES ENVIRONMENT_MODIFICATION
        "GTEST_TOTAL_SHARDS=set:${ARG_SHARDS};GTEST_SHARD_INDEX=set:${index}")
      list(APPEND tests ${name}.${shard})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_property(TARGET ${name} PROPERTY KAVREL_CTEST_NAMES ${tests})
  # A hung test fails after ten minutes instead of holding the whole run.
  set_tests_properties(${tests} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 600)
  if(ARG_SLOW)
    set_tests_properties(${tests} PROPERTIES COST 1000)
  endif()
  # kavrel_tests_LABEL builds the test programs of one label, so a build that runs only some labels'
  # tests (scripts/test's ThreadSanitizer build) builds only those.
  foreach(label IN LISTS ARG_LABELS)
    if(NOT TARGET kavrel_tests_${label})
      add_custom_target(kavrel_tests_${label})
    endif()
    add_dependencies(kavrel_tests_${label} ${name})
  endforeach()
endfunction()

# kavrel_test_properties(NAME PROPERTIES ...): set_tests_properties for every CTest test of the test
# program NAME (one, or one for each shard).
function(kavrel_test_properties name)
  get_property(tests TARGET ${name} PROPERTY KAVREL_CTEST_NAMES)
  set_tests_properties(${tests} ${ARGN})
endfunction()
