# A cross build compiles the form description with a form-compiler built for the build machine,
# from the same source, so that both builds carry the same stream. The host project is the
# compiler and the form library alone. Sets FERN_FORM_COMPILER and the target host_form_compiler
# that makes it.

include(ExternalProject)
set(host_tools_dir ${CMAKE_BINARY_DIR}/host-tools)
set(FERN_FORM_COMPILER ${host_tools_dir}/bin/form-compiler)
ExternalProject_Add(host_form_compiler
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/form-compiler
  BINARY_DIR ${host_tools_dir}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_tools_dir} --target form-compiler
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${FERN_FORM_COMPILER})
