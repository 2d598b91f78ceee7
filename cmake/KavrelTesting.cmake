# GoogleTest is built from Debian's source (/usr/src/googletest), so the same tests can be built
# with any toolchain, the Windows cross compiler included.
set(KAVREL_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory("${KAVREL_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/_googletest" EXCLUDE_FROM_ALL SYSTEM)

if(WIN32)
  add_library(kavrel_unbuffered_test_output OBJECT "${CMAKE_CURRENT_LIST_DIR}/unbuffered_test_output.cpp")
endif()

# The test programs share one precompiled header: GoogleTest's and GoogleMock's headers and the
# standard headers most tests include, parsed once per build instead of once per test object (most
# test programs are one unity object). Reuse needs the same flags, which kavrel_target_settings
# gives every test. The libraries go without: their objects are mostly code generation, and a shared
# header of the standard library alone saved nothing measurable there. Clang refuses a header built
# with other flags outright, and the cross build has not been measured with it, so both go without.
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
  target_precompile_headers(kavrel_test_pch PRIVATE
    <gmock/gmock.h> <gtest/gtest.h>
    <algorithm> <array> <chrono> <cmath> <cstddef> <cstdint> <expected> <filesystem> <functional>
    <memory> <optional> <span> <string> <string_view> <utility> <vector>)
endif()

# kavrel_test(NAME SOURCES... DEPS ... [LABELS ...]): one GoogleTest program, registered with CTest.
function(kavrel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  kavrel_target_settings(${name})
  if(KAVREL_PCH)
    target_precompile_headers(${name} REUSE_FROM kavrel_test_pch)
  endif()
  if(WIN32)
    target_link_libraries(${name} PRIVATE kavrel_unbuffered_test_output)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  # A hung test fails after ten minutes instead of holding the whole run.
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 600)
  # kavrel_tests_LABEL builds the test programs of one label, so a build that runs only some labels'
  # tests (scripts/test's ThreadSanitizer build) builds only those.
  foreach(label IN LISTS ARG_LABELS)
    if(NOT TARGET kavrel_tests_${label})
      add_custom_target(kavrel_tests_${label})
    endif()
    add_dependencies(kavrel_tests_${label} ${name})
  endforeach()
endfunction()
