# Resources carried in the executable: a table of (type, name) -> bytes, generated at build time.
#
#   fern_embed_resources(<target> <TYPE> <name> <file> [<TYPE> <name> <file> ...])
#
# makes the object library <target> holding the table (the class layer's FindResourceData looks
# resources up in it).
# TYPE is RCDATA, GROUP_ICON, ICON or MANIFEST; numbered resources are named by their number.
# Link exactly one such target into an executable.

include(${CMAKE_CURRENT_LIST_DIR}/ResourceList.cmake)
set(FERN_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedResourcesWrite.cmake)

function(fern_embed_resources target)
  fern_resource_list("fern_embed_resources(${target})" entries ${ARGN})
  # Every third entry is a file; the table is rebuilt when any of them changes.
  set(files "")
  list(LENGTH entries count)
  foreach(i RANGE 2 ${count} 3)
    if(i LESS count)
      list(GET entries ${i} file)
      list(APPEND files "${file}")
    endif()
  endforeach()

  string(JOIN "|" entries ${entries})
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${generated}" "-DENTRIES=${entries}" -P ${FERN_EMBED_SCRIPT}
    DEPENDS ${files} ${FERN_EMBED_SCRIPT}
    COMMENT "Embedding the resources of ${target}"
    VERBATIM)
  add_library(${target} OBJECT ${generated})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()
