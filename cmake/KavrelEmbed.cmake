# kavrel_embed(NAME HEADER <include path> NAMESPACE <ns> FILES <symbol>=<file>...)
#
# Builds files into the program: a static library NAME whose generated header (included as
# HEADER, e.g. "ui/fonts/embedded_fonts.hpp") declares, in namespace NAMESPACE,
#   extern const std::span<const std::uint8_t> <symbol>;
# for each file, viewing its bytes exactly as they are on disk. The source is generated at build
# time by CMake itself (KavrelEmbedGenerate.cmake), so only CMake and the compiler are needed, the
# cross build included; it is generated again whenever one of the files changes. Relative files
# are taken from the calling CMakeLists' folder.

set(KAVREL_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/KavrelEmbedGenerate.cmake")

function(kavrel_embed name)
  cmake_parse_arguments(ARG "" "HEADER;NAMESPACE" "FILES" ${ARGN})
  if(NOT ARG_HEADER OR NOT ARG_NAMESPACE OR NOT ARG_FILES)
    message(FATAL_ERROR "kavrel_embed(${name}): HEADER, NAMESPACE and FILES are required")
  endif()
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${name}_embedded")
  set(header "${out_dir}/include/${ARG_HEADER}")
  set(source "${out_dir}/${name}.cpp")
  set(symbols "")
  set(inputs "")
  foreach(entry IN LISTS ARG_FILES)
    if(NOT entry MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(.+)$")
      message(FATAL_ERROR "kavrel_embed(${name}): '${entry}' is not <symbol>=<file>")
    endif()
    set(symbol "${CMAKE_MATCH_1}")
    get_filename_component(file "${CMAKE_MATCH_2}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(symbol IN_LIST symbols)
      message(FATAL_ERROR "kavrel_embed(${name}): the symbol ${symbol} is given twice")
    endif()
    list(APPEND symbols "${symbol}")
    list(APPEND inputs "${file}")
  endforeach()
  # What the generator reads, written at configure time (lists survive no command line).
  set(manifest "${out_dir}/inputs.cmake")
  file(CONFIGURE OUTPUT "${manifest}" CONTENT [[
set(EMBED_NAMESPACE "@ARG_NAMESPACE@")
set(EMBED_HEADER_INCLUDE "@ARG_HEADER@")
set(EMBED_SYMBOLS "@symbols@")
set(EMBED_FILES "@inputs@")
]] @ONLY)
  add_custom_command(
    OUTPUT "${header}" "${source}"
    COMMAND "${CMAKE_COMMAND}" -DEMBED_MANIFEST=${manifest} -DEMBED_HEADER=${header} -DEMBED_SOURCE=${source}
      -P "${KAVREL_EMBED_SCRIPT}"
    DEPENDS ${inputs} "${manifest}" "${KAVREL_EMBED_SCRIPT}"
    COMMENT "Embedding ${ARG_HEADER}"
    VERBATIM)
  add_library(${name} STATIC "${source}" "${header}")
  target_include_directories(${name} PUBLIC "${out_dir}/include")
  kavrel_target_settings(${name})
endfunction()
