#include "ifs/density_picture.hpp"

#include <algorithm>
#include <cstring>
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
  counts_ = CountArray<std::uint32_t>(grid.Samples());
  if (colored) colors_ = CountArray<ColorSum>(grid.Pixels());
}

DensityPicture DensityPicture::Blank() const {
  DensityPicture blank(grid_, key_colors_);
  blank.view_ = view_;
  return blank;
}

void DensityPicture::AddHitsOfEverySample(std::span<const std::uint8_t> hits) {
  // Word by word, so that the samples no hit reached cost a test of eight of them at a time.
  const std::size_t samples = std::min(hits.size(), counts_.size());
  std::size_t i = 0;
  for (; i + 8 <= samples; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, hits.data() + i, sizeof word);
    if (word == 0) continue;
    for (std::size_t k = 0; k < 8; ++k) AddHits(i + k, hits[i + k]);
  }
  for (; i < samples; ++i) AddHits(i, hits[i]);
}

void DensityPicture::Add(const DensityPicture& part) {
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    const std::uint32_t room = std::numeric_limits<std::uint32_t>::max() - counts_[i];
    counts_[i] += std::min(room, part.counts_[i]);
  }
  for (std::size_t i = 0; i < colors_.size(); ++i) {
    ColorSum& sum = colors_[i];
    const ColorSum& more = part.colors_[i];
    sum.hits += more.hits, sum.r += more.r, sum.g += more.g, sum.b += more.b;
  }
}

}  // namespace ifs
