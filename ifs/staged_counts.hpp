#pragma once
// One thread's hits of a density picture without colours, counted in a byte a sample: a quarter
// of the memory of the picture's own counts, so that far more of them stay in the processor's
// caches. The 256th hit of a sample carries 256 into the picture and starts its byte again; Finish
// adds what is left. The picture's counts are sums that stop at their largest value, so they come
// out the same whenever the carries and the rest are added.

#include <cstddef>
#include <cstdint>
#include <span>

#include "ifs/count_memory.hpp"
#include "ifs/density_picture.hpp"
#include "ifs/sample_grid.hpp"

namespace ifs {

class StagedCounts {
 public:
  // Blank counts of the picture's samples. With `shared`, the carries are added atomically, for
  // a picture that other threads count into meanwhile. Throws std::bad_alloc.
  StagedCounts(DensityPicture& picture, bool shared)
      : picture_(&picture),
        columns_(picture.Grid().Columns()),
        shared_(shared),
        low_(picture.SampleCount()) {}

  // The memory such counts of `picture` take.
  static std::size_t BytesFor(const DensityPicture& picture) { return picture.SampleCount(); }

  // A hit of the sample (column, row), which lies in the picture.
  void Hit(std::uint32_t column, std::uint32_t row) { Count(std::size_t{row} * columns_ + column); }
  // A hit of the sample numbered `sample`, as SampleGrid::SampleIndex numbers it.
  void Count(std::size_t sample) {
    if (++low_[sample] == 0) [[unlikely]] {
      Carry(sample);
    }
  }
  // A hit of each of samples[0, count).
  void CountAll(const std::uint32_t* samples, std::size_t count) {
    // The byte stores may alias anything, so the array is kept where the compiler sees that
    // none reaches it.
    std::uint8_t* const low = low_.data();
    for (std::size_t i = 0; i < count; ++i) {
      if (++low[samples[i]] == 0) [[unlikely]] {
        Carry(samples[i]);
      }
    }
  }

  // The hits not yet carried into the picture, a number a sample, for
  // DensityPicture::AddHitsOfSamples once no thread counts into it any more.
  std::span<const std::uint8_t> Left() const { return low_; }

  // No hits any more, as made, for another round of the same picture.
  void Clear() { low_.Clear(); }

 private:
  void Carry(std::size_t sample) {
    if (shared_) {
      picture_->AddHitsShared(sample, 256);
    } else {
      picture_->AddHits(sample, 256);
    }
  }

  DensityPicture* picture_;
  std::size_t columns_;
  bool shared_;
  CountArray<std::uint8_t> low_;
};

}  // namespace ifs
