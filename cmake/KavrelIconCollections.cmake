# Trimmed IconifyJSON collections, written at build time by node from a full collection and a
# checked-in name list (vemo_ui/src/components/icon/data/trim_collection.mjs says what a list holds
# and what fails the build), for embedding with kavrel_embed.

find_program(KAVREL_NODE node)
if(NOT KAVREL_NODE)
  message(FATAL_ERROR "node is needed to build the icon collections: run scripts/setup-host")
endif()
set(KAVREL_TRIM_COLLECTION "${CMAKE_CURRENT_LIST_DIR}/../vemo_ui/src/components/icon/data/trim_collection.mjs")

# kavrel_icon_collection(OUTPUT <file> LIST <list> (PACKAGE <npm name> | SOURCE <icons.json>)):
# a build step writing <file> from the pinned npm package's icons.json (or a collection of our
# own) and the list. Relative paths are taken from the calling CMakeLists' folder.
function(kavrel_icon_collection)
  cmake_parse_arguments(ARG "" "OUTPUT;LIST;PACKAGE;SOURCE" "" ${ARGN})
  get_filename_component(list "${ARG_LIST}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(ARG_PACKAGE)
    kavrel_npm_package(folder "${ARG_PACKAGE}")
    set(source "${folder}/icons.json")
    set(from "${ARG_PACKAGE} ${folder_VERSION}")
  else()
    get_filename_component(source "${ARG_SOURCE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH from "${PROJECT_SOURCE_DIR}" "${source}")
  endif()
  get_filename_component(name "${ARG_OUTPUT}" NAME)
  add_custom_command(
    OUTPUT "${ARG_OUTPUT}"
    COMMAND "${KAVREL_NODE}" "${KAVREL_TRIM_COLLECTION}" --source "${source}" --from "${from}"
            --list "${list}" --out "${ARG_OUTPUT}"
    DEPENDS "${KAVREL_TRIM_COLLECTION}" "${list}" "${source}"
    COMMENT "Trimming the icon collection ${name}"
    VERBATIM)
endfunction()
