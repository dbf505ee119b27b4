#include "ifs/density_picture.hpp"

#include <string>

#include "ifs/error.hpp"
#include "ifs/limits.hpp"

namespace ifs {

DensityPicture::DensityPicture(const View& view, bool color_by_map)
    : DensityPicture(view.Grid(), color_by_map) {
  view_ = view;
}

DensityPicture::DensityPicture(const SampleGrid& grid, bool color_by_map) : grid_(grid) {
  if (color_by_map && grid.Pixels() > kMaxColorPixels) {
    throw Error("a picture coloured by map is limited to " + std::to_string(kMaxColorPixels) +
                " pixels");
  }
  counts_.assign(grid.Samples(), 0);
  if (color_by_map) colors_.assign(grid.Pixels(), ColorSum{});
}

}  // namespace ifs
