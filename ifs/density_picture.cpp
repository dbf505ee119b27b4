#include "ifs/density_picture.hpp"

#include <string>

#include "ifs/error.hpp"
#include "ifs/limits.hpp"

namespace ifs {

DensityPicture::DensityPicture(const View& view, bool color_by_map) : view_(view) {
  if (color_by_map && view.Grid().Pixels() > kMaxColorPixels) {
    throw Error("a picture coloured by map is limited to " + std::to_string(kMaxColorPixels) +
                " pixels");
  }
  counts_.assign(view.Grid().Samples(), 0);
  if (color_by_map) colors_.assign(view.Grid().Pixels(), ColorSum{});
}

}  // namespace ifs
