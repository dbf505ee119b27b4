#pragma once
// One thread's hits of a density picture coloured by its hits, kept in half the memory of the
// picture's colours: each pixel's hits and colour sums in 32 bits each, carried into the picture
// before they could overflow (at 2^24 hits, whose colours stay below 2^32), and the hits of the
// samples, where a pixel has more than one, in ifs::StagedCounts. With one sample a pixel, a
// sample's count is its pixel's hits, so the picture's count is set from them and no byte a sample
// is kept. The picture's counts and sums come out the same whenever the carries and the rest are
// added. Which blocks of a row's pixels were hit is kept too, so that adding the sums to the
// picture and making them blank again pass over those alone: an attractor mostly covers a part
// of its picture, and a drawing in many rounds does both after every round.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "ifs/count_memory.hpp"
#include "ifs/density_picture.hpp"
#include "ifs/rgb.hpp"
#include "ifs/sample_grid.hpp"
#include "ifs/staged_counts.hpp"

namespace ifs {

class StagedColors {
 public:
  // Blank sums for the pixels of a coloured `picture`. With `shared`, the carries are added
  // atomically, for a picture that other threads count into meanwhile. Throws std::bad_alloc.
  StagedColors(DensityPicture& picture, bool shared)
      : picture_(&picture),
        grid_(picture.Grid()),
        key_colors_(picture.KeyColors()),
        shared_(shared),
        blocks_in_row_((grid_.Width() + kBlockPixels - 1) / kBlockPixels),
        sums_(grid_.Pixels()),
        touched_(std::size_t{blocks_in_row_} * grid_.Height()) {
    if (grid_.Supersample() > 1) samples_.emplace(picture, shared);
  }

  // The memory such sums of `picture` take.
  static std::size_t BytesFor(const DensityPicture& picture) {
    const SampleGrid& grid = picture.Grid();
    return grid.Pixels() * sizeof(Sum) +
           (grid.Supersample() > 1 ? StagedCounts::BytesFor(picture) : 0);
  }

  // A hit of the sample (column, row), which lies in the picture, in the colour of `key`.
  void Hit(std::uint32_t column, std::uint32_t row, std::size_t key) {
    std::uint32_t x = column, y = row;
    if (samples_) {
      samples_->Hit(column, row);
      x /= grid_.Supersample(), y /= grid_.Supersample();
    }
    const std::size_t pixel = std::size_t{y} * grid_.Width() + x;
    touched_[std::size_t{y} * blocks_in_row_ + x / kBlockPixels] = 1;
    Sum& sum = sums_[pixel];
    const Rgb& color = key_colors_[key];
    sum.r += color.r, sum.g += color.g, sum.b += color.b;
    if (++sum.hits == kCarryAt) [[unlikely]] {
      Carry(pixel);
    }
  }

  // No hits any more, as made, for another round of the same picture.
  void Clear() {
    ForTouched(0, grid_.Height(), [this](std::size_t first, std::size_t end) {
      std::fill(&sums_[first], &sums_[first] + (end - first), Sum{});
    });
    std::fill(touched_.begin(), touched_.end(), std::uint8_t{0});
    if (samples_) samples_->Clear();
  }

  // Adds what is not yet carried to the picture, for the pixel rows [first_row, end_row), once
  // no thread counts into those rows any more.
  void AddTo(std::uint32_t first_row, std::uint32_t end_row) const {
    ForTouched(first_row, end_row, [this](std::size_t first, std::size_t end) {
      for (std::size_t pixel = first; pixel < end; ++pixel) {
        const Sum& sum = sums_[pixel];
        if (sum.hits == 0) continue;
        picture_->AddColors(pixel, {sum.hits, sum.r, sum.g, sum.b});
        if (!samples_) picture_->AddHits(pixel, sum.hits);
      }
    });
    if (samples_) {
      const std::span<const std::uint8_t> left = samples_->Left();
      picture_->AddHitsOfSamples({&left, 1}, first_row, end_row);
    }
  }

 private:
  struct Sum {
    std::uint32_t hits, r, g, b;
  };
  static constexpr std::uint32_t kCarryAt = std::uint32_t{1} << 24;
  static constexpr std::uint32_t kBlockPixels = 64;  // a kilobyte of sums

  // Calls take(first, end) for the pixels [first, end) of each block hit in the rows
  // [first_row, end_row).
  template <class Take>
  void ForTouched(std::uint32_t first_row, std::uint32_t end_row, Take&& take) const {
    for (std::uint32_t y = first_row; y < end_row; ++y) {
      const std::size_t row = std::size_t{y} * grid_.Width();
      for (std::uint32_t b = 0; b < blocks_in_row_; ++b) {
        if (touched_[std::size_t{y} * blocks_in_row_ + b] == 0) continue;
        const std::uint32_t first = b * kBlockPixels;
        take(row + first, row + std::min(grid_.Width(), first + kBlockPixels));
      }
    }
  }

  void Carry(std::size_t pixel) {
    Sum& sum = sums_[pixel];
    const ColorSum more{sum.hits, sum.r, sum.g, sum.b};
    if (shared_) {
      picture_->AddColorsShared(pixel, more);
      if (!samples_) picture_->AddHitsShared(pixel, sum.hits);
    } else {
      picture_->AddColors(pixel, more);
      if (!samples_) picture_->AddHits(pixel, sum.hits);
    }
    sum = Sum{};
  }

  DensityPicture* picture_;
  SampleGrid grid_;
  const std::vector<Rgb>& key_colors_;
  bool shared_;
  std::uint32_t blocks_in_row_;
  CountArray<Sum> sums_;
  std::vector<std::uint8_t> touched_;    // a block of kBlockPixels pixels of a row: 1 once hit
  std::optional<StagedCounts> samples_;  // where a pixel has more than one sample
};

}  // namespace ifs
