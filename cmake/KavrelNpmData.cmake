# The component library's npm data (fonts, icon collections): pinned in vemo_ui/data/npm-packages.txt,
# unpacked by scripts/setup-host into a cache outside the tree, read from there by the build.

set(KAVREL_NPM_CACHE "/var/cache/kavrel/npm" CACHE PATH
    "Folder holding the unpacked npm packages that scripts/setup-host fetches")
set(KAVREL_NPM_PACKAGES_LIST "${CMAKE_CURRENT_LIST_DIR}/../vemo_ui/data/npm-packages.txt")
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${KAVREL_NPM_PACKAGES_LIST}")

# kavrel_npm_package(<out-var> <name>): sets <out-var> to the unpacked folder of the pinned package
# <name> (for example "@iconify-json/lucide"), and <out-var>_VERSION to its version. A package that is
# missing, or unpacked for another pin, stops the configuration with the command that fetches it.
function(kavrel_npm_package out name)
  file(STRINGS "${KAVREL_NPM_PACKAGES_LIST}" lines REGEX "^[^#]")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([^ ]+) ([^ ]+) ([^ ]+)$" matched "${line}")
    if(matched AND CMAKE_MATCH_1 STREQUAL name)
      set(version "${CMAKE_MATCH_2}")
      set(integrity "${CMAKE_MATCH_3}")
    endif()
  endforeach()
  if(NOT DEFINED version)
    message(FATAL_ERROR "npm package ${name} is not pinned in ${KAVREL_NPM_PACKAGES_LIST}")
  endif()
  string(REGEX REPLACE "^@" "" folder "${name}")
  string(REPLACE "/" "-" folder "${folder}")
  set(folder "${KAVREL_NPM_CACHE}/${folder}-${version}")
  set(found "")
  if(EXISTS "${folder}/.integrity")
    file(STRINGS "${folder}/.integrity" found LIMIT_COUNT 1)
  endif()
  if(NOT found STREQUAL integrity)
    message(FATAL_ERROR "npm package ${name}@${version} is missing from ${KAVREL_NPM_CACHE}: "
                        "run scripts/setup-host (or set KAVREL_NPM_CACHE)")
  endif()
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${folder}/.integrity")
  set(${out} "${folder}" PARENT_SCOPE)
  set(${out}_VERSION "${version}" PARENT_SCOPE)
endfunction()
