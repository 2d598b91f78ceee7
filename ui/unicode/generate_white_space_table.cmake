# Writes the ranges of the White_Space property that is_white_space reads, from the Unicode
# Character Database as Debian's unicode-data package ships it:
#   cmake -DPROP_LIST=.../PropList.txt -DOUTPUT=... -P this
# The rows keep the file's order (by code point), so the same data gives the same file on every build.

cmake_minimum_required(VERSION 3.25)

foreach(variable PROP_LIST OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "generate_white_space_table: ${variable} is not set")
  endif()
endforeach()
if(NOT EXISTS "${PROP_LIST}")
  message(FATAL_ERROR "generate_white_space_table: ${PROP_LIST} is missing (Debian package unicode-data)")
endif()

# PropList.txt: first[..last] ; property # comment
file(STRINGS "${PROP_LIST}" lines REGEX "^[0-9A-F]+(\\.\\.[0-9A-F]+)? +; White_Space ")
set(rows "")
set(count 0)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([0-9A-F]+)(\\.\\.([0-9A-F]+))? +;" ignored "${line}")
  set(first "${CMAKE_MATCH_1}")
  set(last "${CMAKE_MATCH_3}")
  if(last STREQUAL "")
    set(last "${first}")
  endif()
  string(APPEND rows "    {0x${first}, 0x${last}},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count LESS 5)
  message(FATAL_ERROR "generate_white_space_table: only ${count} White_Space ranges in ${PROP_LIST}")
endif()

file(WRITE "${OUTPUT}" "// Generated at build time from the Unicode Character Database (PropList.txt of Debian's
// unicode-data) by generate_white_space_table.cmake. Do not edit.
// Rows: the first and last code point of a White_Space range; sorted by code point.
inline constexpr WhiteSpaceRange kWhiteSpaceRanges[] = {
${rows}};
")
