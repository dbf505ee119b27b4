# The Debian package, built with `cpack -G DEB` from the install rules of the whole project.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fern)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Fern developers")
set(CPACK_PACKAGE_CONTACT "${FERN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fractal fern drawn point by point, in a window or into PNG files")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FERN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime libraries the two programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The field's shared palettes, which fern-render's --palette reads by number or name.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS flam3-palette)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extended description, below the summary line; CPack indents it and marks the empty line
# between paragraphs as Debian's control format wants.
set(CPACK_PACKAGE_DESCRIPTION
    "Fern opens one window with a drawing area and a button. Each press of the
button fills the drawing area with black and plots 400,000 points of a
fern-shaped fractal into it, one pixel each: the attractor of an iterated
function system of four affine maps, reached by random iteration.

The package also carries fern-render, which draws the same picture, exact
to the bit and repeatable from its seed, into a PNG file.

And fern-explorer, a window in which the fern or any entry of an IFS
definition file is explored live on every processor: zoomed, panned,
shaded and coloured, and saved as the PNG that fern-render draws.")

include(CPack)
