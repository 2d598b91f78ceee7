# Writes the table that windows_name_key reads: each character of the Basic Multilingual Plane with
# a simple upper-case mapping inside that plane, from UnicodeData.txt (field 12) of Debian's
# unicode-data. Windows compares file names one UTF-16 unit at a time by such a table, so mappings
# to several characters and characters beyond the plane are left out.
#   cmake -DUNICODE_DATA=.../UnicodeData.txt -DOUTPUT=... -P this

cmake_minimum_required(VERSION 3.25)

foreach(variable UNICODE_DATA OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "generate_name_case_table: ${variable} is not set")
  endif()
endforeach()
if(NOT EXISTS "${UNICODE_DATA}")
  message(FATAL_ERROR "generate_name_case_table: ${UNICODE_DATA} is missing (Debian package unicode-data)")
endif()

set(field "[^;]*;")
# Code points of four digits only: the file is sorted, so the rows come out sorted.
file(STRINGS "${UNICODE_DATA}" lines
  REGEX "^[0-9A-F][0-9A-F][0-9A-F][0-9A-F];${field}${field}${field}${field}${field}${field}${field}${field}${field}${field}${field}[0-9A-F][0-9A-F][0-9A-F][0-9A-F];")
set(rows "")
set(count 0)
foreach(line IN LISTS lines)
  list(GET line 0 code)
  list(GET line 12 upper)
  string(APPEND rows "    {0x${code}, 0x${upper}},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count LESS 1000)
  message(FATAL_ERROR "generate_name_case_table: only ${count} mappings in ${UNICODE_DATA}")
endif()

file(WRITE "${OUTPUT}" "// Generated at build time from UnicodeData.txt of Debian's unicode-data by
// generate_name_case_table.cmake. Do not edit. Rows: UTF-16 unit, its upper case; sorted.
inline constexpr NameCaseRow kNameCaseRows[] = {
${rows}};
inline constexpr std::size_t kNameCaseRowCount = ${count};
")
