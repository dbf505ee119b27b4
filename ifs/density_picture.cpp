#include "ifs/density_picture.hpp"

#include <algorithm>
#include <limits>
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

DensityPicture DensityPicture::Blank() const {
  DensityPicture blank(grid_, ColoredByMap());
  blank.view_ = view_;
  return blank;
}

void DensityPicture::Add(const DensityPicture& part) {
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    const std::uint32_t room = std::numeric_limits<std::uint32_t>::max() - counts_[i];
    counts_[i] += std::min(room, part.counts_[i]);
  }
  for (std::size_t i = 0; i < colors_.size(); ++i) {
    ColorSum& sum = colors_[i];
    const ColorSum& more = part.colors_[i];
    if (more.hits == 0 || sum.hits == kColorHits) continue;
    if (sum.hits + more.hits > kColorHits) {
      // Only part of the hits fit: their mean colour stands for them.
      const std::uint64_t taken = kColorHits - sum.hits;
      sum.r += static_cast<std::uint32_t>(std::uint64_t{more.r} * taken / more.hits);
      sum.g += static_cast<std::uint32_t>(std::uint64_t{more.g} * taken / more.hits);
      sum.b += static_cast<std::uint32_t>(std::uint64_t{more.b} * taken / more.hits);
      sum.hits = kColorHits;
      continue;
    }
    sum.hits += more.hits, sum.r += more.r, sum.g += more.g, sum.b += more.b;
  }
}

}  // namespace ifs
