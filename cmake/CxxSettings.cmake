# The language and build settings every build of ours shares: the whole project's, and the form
# compiler's when it is configured alone for the build machine.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# The picture is exact to the bit: nothing may reorder or contract floating point, in any target.
add_compile_options(-ffp-contract=off -fno-fast-math)

# The warnings every target of ours is built with, set on the target.
function(fern_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
