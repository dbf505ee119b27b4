# The resource lists that both kinds of resource embedding take: TYPE NAME FILE triples.
#
#   fern_resource_list(<caller> <out_var> <TYPE> <name> <file> [...])
#
# checks the triples and sets <out_var> to them again with each file made absolute (relative
# to the calling folder). TYPE is RCDATA, GROUP_ICON, ICON or MANIFEST; a name is letters,
# digits and _ (numbered resources are named by their number).
function(fern_resource_list caller out_var)
  set(args ${ARGN})
  list(LENGTH args count)
  math(EXPR remainder "${count} % 3")
  if(count EQUAL 0 OR NOT remainder EQUAL 0)
    message(FATAL_ERROR "${caller}: expected TYPE NAME FILE triples")
  endif()
  set(checked "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR n "${i} + 1")
    math(EXPR f "${i} + 2")
    list(GET args ${i} type)
    list(GET args ${n} name)
    list(GET args ${f} file)
    if(NOT type MATCHES "^(RCDATA|GROUP_ICON|ICON|MANIFEST)$")
      message(FATAL_ERROR "${caller}: unknown resource type ${type}")
    endif()
    if(NOT name MATCHES "^[A-Za-z0-9_]+$")
      message(FATAL_ERROR "${caller}: resource name '${name}' must be letters, digits and _")
    endif()
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND checked "${type}" "${name}" "${file}")
  endforeach()
  set(${out_var} "${checked}" PARENT_SCOPE)
endfunction()
