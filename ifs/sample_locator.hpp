#pragma once
// Where a batch of points falls among the samples of a view: for each point exactly the answer of
// View::Locate, worked out in doubles, both coordinates at once, with a guard band around each
// sample's edges wide enough for the difference between the double and the extended arithmetic;
// only a point within it, or far out, takes View::Locate's extended path.

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ifs/chain.hpp"
#include "ifs/view.hpp"

namespace ifs {

class SampleLocator {
 public:
  explicit SampleLocator(const View& view);

  // For each i < count, the point (coordinates[i * stride], coordinates[i * stride + 1]) with
  // stride at least 2: calls sink(i, column, row), in order of i, for each point that
  // View::Locate places in the sample (column, row); the points it drops are skipped.
  template <class Sink>
  void Locate(const double* coordinates, std::size_t stride, std::size_t count, Sink&& sink) const {
#if defined(__SSE2__)
    if (fast_) {
      // t = (p - centre) * (s, -s) + (columns / 2 - 1/2, rows / 2 - 1/2): each sample's edges at
      // half-integers of t, so that t rounded to the nearest integer is the sample wherever t
      // lies more than the guard band from a half-integer. Beyond the 32-bit integers, and for
      // NaN, the conversion gives the integer indefinite value, far from t.
      const __m128d center = _mm_loadu_pd(center_);
      const __m128d scale = _mm_loadu_pd(scale_);
      const __m128d offset = _mm_loadu_pd(offset_);
      const __m128d within = _mm_set1_pd(within_);
      const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
      const std::uint32_t columns = columns_, rows = rows_;
      for (std::size_t i = 0; i < count; ++i) {
        const double* p = coordinates + i * stride;
        const __m128d t =
            _mm_add_pd(_mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(p), center), scale), offset);
        const __m128i nearest = _mm_cvtpd_epi32(t);
        const __m128d off = _mm_and_pd(_mm_sub_pd(t, _mm_cvtepi32_pd(nearest)), magnitude);
        if (_mm_movemask_pd(_mm_cmplt_pd(off, within)) != 3) [[unlikely]] {
          std::uint32_t column, row;
          if (view_.Locate(Point{p[0], p[1]}, column, row)) sink(i, column, row);
          continue;
        }
        const auto column = static_cast<std::uint32_t>(_mm_cvtsi128_si32(nearest));
        const auto row = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(nearest, 4)));
        if (column < columns && row < rows) sink(i, column, row);
      }
      return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) {
      const double* p = coordinates + i * stride;
      std::uint32_t column, row;
      if (view_.Locate(Point{p[0], p[1]}, column, row)) sink(i, column, row);
    }
  }

  // The number of the sample (column, row) of the view's grid, as SampleGrid::SampleIndex has it,
  // for one that Locate gives.
  std::uint32_t SampleIndex(std::uint32_t column, std::uint32_t row) const {
    return row * columns_ + column;
  }

  // Whether the doubles serve this view at all: not where its scale lies beyond the doubles'
  // normal range, nor where its centre as a double is off by a good part of a sample.
  bool Fast() const {
    return fast_;
  }

 private:
  View view_;
  bool fast_ = false;
  double center_[2] = {};
  double scale_[2] = {};
  double offset_[2] = {};
  double within_ =
      0;  // how far from the nearest integer t may lie: less than 1/2 by the guard band
  std::uint32_t columns_, rows_;
};

}  // namespace ifs
