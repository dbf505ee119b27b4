/*
 * Sets up, clears and merges the hit counts of samples and, when key colours are given, the colour
 * sums of pixels. Hits gathered apart, in a picture from Blank or in arrays of bytes, are folded
 * in by bands of pixel rows. Counts go through AddHits, which stops them at the 32-bit maximum,
 * while colour sums are added plainly.
 */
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
  // The grid constructor leaves view_ empty, and operator(), PlotShared and GetView dereference
  // it.
  view_ = view;
}

DensityPicture::DensityPicture(const SampleGrid& grid, std::vector<Rgb> key_colors)
    : grid_(grid), key_colors_(std::move(key_colors)) {
  const bool colored = !key_colors_.empty();
  // Tested before either array is allocated, so a refused picture takes no memory for them.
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

void DensityPicture::Clear() {
  counts_.Clear();
  colors_.Clear();
}

void DensityPicture::AddHitsOfSamples(std::span<const std::span<const std::uint8_t>> parts,
                                      std::uint32_t first_row, std::uint32_t end_row) {
  // Bands are in pixel rows: with a supersample of 2, rows [3, 5) cover sample rows 6 to 9.
  const std::size_t begin = grid_.SampleIndex(0, first_row * grid_.Supersample());
  const std::size_t end = grid_.SampleIndex(0, end_row * grid_.Supersample());
  // Eight samples at a time, so that those no hit reached cost a test of a word of each part.
  std::size_t i = begin;
  for (; i + 8 <= end; i += 8) {
    std::uint64_t any = 0;
    for (const std::span<const std::uint8_t> part : parts) {
      std::uint64_t word;
      // Copied because a band may begin at an address not aligned for a 64-bit word.
      std::memcpy(&word, part.data() + i, sizeof word);
      any |= word;
    }
    if (any == 0) continue;
    for (std::size_t k = i; k < i + 8; ++k) {
      std::uint32_t hits = 0;
      for (const std::span<const std::uint8_t> part : parts) hits += part[k];
      AddHits(k, hits);
    }
  }
  for (; i < end; ++i) {
    std::uint32_t hits = 0;
    for (const std::span<const std::uint8_t> part : parts) hits += part[i];
    AddHits(i, hits);
  }
}

void DensityPicture::Add(const DensityPicture& part) {
  Add(part, 0, grid_.Height());
}

void DensityPicture::Add(const DensityPicture& part, std::uint32_t first_row,
                         std::uint32_t end_row) {
  const std::size_t begin = grid_.SampleIndex(0, first_row * grid_.Supersample());
  const std::size_t end = grid_.SampleIndex(0, end_row * grid_.Supersample());
  // A count of 4294967290 given 10 more takes only 5 and stays at the maximum.
  for (std::size_t i = begin; i < end; ++i) AddHits(i, part.counts_[i]);
  const std::size_t first_pixel = std::size_t{first_row} * grid_.Width();
  const std::size_t end_pixel = std::size_t{end_row} * grid_.Width();
  // Without colours the bound is 0, so the loop does nothing.
  for (std::size_t i = first_pixel; i < std::min(end_pixel, colors_.size()); ++i) {
    ColorSum& sum = colors_[i];
    const ColorSum& more = part.colors_[i];
    sum.hits += more.hits, sum.r += more.r, sum.g += more.g, sum.b += more.b;
  }
}

}  // namespace ifs
