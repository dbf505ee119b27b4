#include "ifs/density_picture.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "ifs/error.hpp"
#include "ifs/limits.hpp"

namespace ifs {

DensityPicture::DensityPicture(const View& view, std::vector<Rgb> key_colors)
    : DensityPicture(view.Grid(), std::move(key_colors)) {
  view_ = view;
}

DensityPicture::DensityPicture(const SampleGrid& grid, std::vector<Rgb> key_colors)
    : grid_(grid), key_colors_(std::move(key_colors)) {
  const bool colored = !key_colors_.empty();
  if (colored && grid.Pixels() > kMaxColorPixels) {
    throw Error("a picture coloured by map is limited to " + std::to_string(kMaxColorPixels) +
                " pixels");
  }
  counts_.assign(grid.Samples(), 0);
  if (colored) colors_.assign(grid.Pixels(), ColorSum{});
}

DensityPicture DensityPicture::Blank() const {
  DensityPicture blank(grid_, key_colors_);
  blank.view_ = view_;
  return blank;
}

void DensityPicture::Clear() {
  std::fill(counts_.begin(), counts_.end(), 0);
  std::fill(colors_.begin(), colors_.end(), ColorSum{});
}

void DensityPicture::Add(const DensityPicture& part, std::size_t share, std::size_t shares) {
  const auto bound = [&](std::size_t size, std::size_t s) {
    return static_cast<std::size_t>(static_cast<unsigned __int128>(size) * s / shares);
  };
  for (std::size_t i = bound(counts_.size(), share); i < bound(counts_.size(), share + 1); ++i) {
    const std::uint32_t room = std::numeric_limits<std::uint32_t>::max() - counts_[i];
    counts_[i] += std::min(room, part.counts_[i]);
  }
  for (std::size_t i = bound(colors_.size(), share); i < bound(colors_.size(), share + 1); ++i) {
    ColorSum& sum = colors_[i];
    const ColorSum& more = part.colors_[i];
    sum.hits += more.hits, sum.r += more.r, sum.g += more.g, sum.b += more.b;
  }
}

}  // namespace ifs
