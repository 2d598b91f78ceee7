# GoogleTest is built from Debian's source (/usr/src/googletest), so the same tests can be built
# with any toolchain, the Windows cross compiler included.
set(KAVREL_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory("${KAVREL_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/_googletest" EXCLUDE_FROM_ALL SYSTEM)

if(WIN32)
  add_library(kavrel_unbuffered_test_output OBJECT "${CMAKE_CURRENT_LIST_DIR}/unbuffered_test_output.cpp")
endif()

# kavrel_test(NAME SOURCES... DEPS ... [LABELS ...]): one GoogleTest program, registered with CTest.
function(kavrel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  kavrel_target_settings(${name})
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
