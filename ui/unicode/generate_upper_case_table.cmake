# Writes the table of full upper-case mappings that upper_case reads, from the Unicode Character
# Database as Debian's unicode-data package ships it:
#   cmake -DUNICODE_DATA=.../UnicodeData.txt -DSPECIAL_CASING=.../SpecialCasing.txt -DOUTPUT=... -P this
# The simple mappings come from UnicodeData.txt (field 12); the unconditional entries of
# SpecialCasing.txt replace them where they give more than one character ("ß" to "SS"). Entries
# that depend on a language or a context are left out, as is every character that maps to itself.
# The rows are sorted by code point, so the same data gives the same file on every build.

cmake_minimum_required(VERSION 3.25)  # lists keep their empty elements

foreach(variable UNICODE_DATA SPECIAL_CASING OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "generate_upper_case_table: ${variable} is not set")
  endif()
endforeach()
foreach(file "${UNICODE_DATA}" "${SPECIAL_CASING}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "generate_upper_case_table: ${file} is missing (Debian package unicode-data)")
  endif()
endforeach()

# Code points as six hexadecimal digits, so that sorting the texts sorts the numbers.
function(padded_code hex out)
  string(LENGTH "${hex}" length)
  math(EXPR zeros "6 - ${length}")
  string(REPEAT "0" ${zeros} padding)
  set(${out} "${padding}${hex}" PARENT_SCOPE)
endfunction()

set(field "[^;]*;")
set(codes "")

# UnicodeData.txt: code;name;category;...; field 12 the simple upper-case mapping.
file(STRINGS "${UNICODE_DATA}" lines
  REGEX "^[0-9A-F]+;${field}${field}${field}${field}${field}${field}${field}${field}${field}${field}${field}[0-9A-F]+;")
foreach(line IN LISTS lines)
  list(GET line 0 code)
  list(GET line 12 upper)
  padded_code("${code}" key)
  set(upper_${key} "${upper}")
  list(APPEND codes "${key}")
endforeach()
list(LENGTH codes simple_count)
if(simple_count LESS 1000)
  message(FATAL_ERROR "generate_upper_case_table: only ${simple_count} mappings in ${UNICODE_DATA}")
endif()

# SpecialCasing.txt: code; lower; title; upper; [condition;] # comment. Unconditional lines only.
file(STRINGS "${SPECIAL_CASING}" lines REGEX "^[0-9A-F]+; [0-9A-F ]*; [0-9A-F ]*; [0-9A-F ]+; #")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([0-9A-F]+); [0-9A-F ]*; [0-9A-F ]*; ([0-9A-F ]+); #" ignored "${line}")
  set(code "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" upper)
  padded_code("${code}" key)
  if(upper STREQUAL code)
    # Maps to itself (U+0130): not a change, whatever the simple mapping says.
    if(DEFINED upper_${key})
      unset(upper_${key})
      list(REMOVE_ITEM codes "${key}")
    endif()
    continue()
  endif()
  if(NOT DEFINED upper_${key})
    list(APPEND codes "${key}")
  endif()
  set(upper_${key} "${upper}")
endforeach()

list(REMOVE_DUPLICATES codes)
list(SORT codes)

set(rows "")
set(count 0)
foreach(key IN LISTS codes)
  string(REPLACE " " ";" targets "${upper_${key}}")
  list(LENGTH targets length)
  if(length GREATER 3)
    message(FATAL_ERROR "generate_upper_case_table: U+${key} maps to more than three characters")
  endif()
  set(cells "")
  foreach(target IN LISTS targets)
    string(APPEND cells "0x${target}, ")
  endforeach()
  string(REGEX REPLACE ", $" "" cells "${cells}")
  string(APPEND rows "    {0x${key}, {${cells}}, ${length}},\n")
  math(EXPR count "${count} + 1")
endforeach()

set(text "// Generated at build time from the Unicode Character Database (UnicodeData.txt and
// SpecialCasing.txt of Debian's unicode-data) by generate_upper_case_table.cmake. Do not edit.
// Rows: code point, its full upper-case mapping, the mapping's length; sorted by code point.
inline constexpr UpperCaseRow kUpperCaseRows[] = {
${rows}};
inline constexpr std::size_t kUpperCaseRowCount = ${count};
")

file(WRITE "${OUTPUT}" "${text}")
