# Resources carried in the executable: a table of (type, name) -> bytes, generated at build time.
#
#   fern_embed_resources(<target> <TYPE> <name> <file> [<TYPE> <name> <file> ...])
#
# makes the object library <target> holding the table and the lookup FindResourceData over it.
# TYPE is RCDATA, GROUP_ICON, ICON or MANIFEST; numbered resources are named by their number.
# Link exactly one such target into an executable.

set(FERN_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedResourcesWrite.cmake)

function(fern_embed_resources target)
  set(args ${ARGN})
  list(LENGTH args count)
  math(EXPR remainder "${count} % 3")
  if(count EQUAL 0 OR NOT remainder EQUAL 0)
    message(FATAL_ERROR "fern_embed_resources(${target}): expected TYPE NAME FILE triples")
  endif()
  set(entries "")
  set(files "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR n "${i} + 1")
    math(EXPR f "${i} + 2")
    list(GET args ${i} type)
    list(GET args ${n} name)
    list(GET args ${f} file)
    if(NOT type MATCHES "^(RCDATA|GROUP_ICON|ICON|MANIFEST)$")
      message(FATAL_ERROR "fern_embed_resources(${target}): unknown resource type ${type}")
    endif()
    if(NOT name MATCHES "^[A-Za-z0-9_]+$")
      message(FATAL_ERROR "fern_embed_resources(${target}): resource name '${name}' must be letters, digits and _")
    endif()
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND entries "${type}" "${name}" "${file}")
    list(APPEND files "${file}")
  endforeach()

  string(JOIN "|" entries ${entries})
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${generated}" "-DENTRIES=${entries}" -P ${FERN_EMBED_SCRIPT}
    DEPENDS ${files} ${FERN_EMBED_SCRIPT}
    COMMENT "Embedding the resources of ${target}"
    VERBATIM)
  add_library(${target} OBJECT ${generated} ${PROJECT_SOURCE_DIR}/platform/resources_table.cpp)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()
