#pragma once
// Where the points of a drawing land on the paint box: the scale and origin that the paint box's
// size at the start of a drawing fixes, and each point's pixel, rounded as the press rounds it.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fern/fern_iteration.hpp"

namespace fern {

struct PixelPosition {
  std::int32_t x;
  std::int32_t y;
  friend bool operator==(const PixelPosition&, const PixelPosition&) = default;
};

// The scale and origin of a drawing, fixed by the paint box's size when the drawing starts.
struct DrawingGeometry {
  std::int32_t center_column;  // column of x = 0
  std::int32_t h;              // height less the margins; y = 0 lies on row h + 35
  std::int32_t scale;          // pixels per fern unit

  static DrawingGeometry For(std::int32_t width, std::int32_t height) {
    // 32-bit wrap-around, as the integer arithmetic of the original program.
    const auto h = static_cast<std::int32_t>(static_cast<std::uint32_t>(height) - 40u);
    return {width / 2, h, static_cast<std::int32_t>(h * 0.1L)};
  }

  std::int32_t OriginRow() const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(h) + 35u);
  }

  PixelPosition PixelFor(FernPoint p) const {
    // The 64-bit sums in unsigned arithmetic, which wraps where a product beyond the integers
    // (rounded to the integer indefinite value) would overflow a signed sum; the low 32 bits are
    // the same.
    const std::uint64_t x =
        static_cast<std::uint64_t>(std::int64_t{center_column}) +
        static_cast<std::uint64_t>(RoundHalfEven(scale * static_cast<long double>(p.x)));
    const std::uint64_t y =
        static_cast<std::uint64_t>(std::int64_t{h}) -
        static_cast<std::uint64_t>(RoundHalfEven(scale * static_cast<long double>(p.y))) + 35u;
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(x)),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(y))};
  }

  // Hands sink(PixelFor(p)) for each p of `points`, in order, in the same pass that computes
  // them: the geometry stays in registers however the sink writes, and no pixel goes through
  // memory on its way.
  template <class Sink>
  requires std::invocable<Sink&, PixelPosition>
  void PixelsFor(std::span<const FernPoint> points, Sink&& sink) const {
    const DrawingGeometry geometry = *this;
#if defined(__SSE2__)
    // Both coordinates at once in doubles. Below 2^31 the product scale * v in doubles is within
    // 2^-22 of the exact product, and so is the extended one: unless the double product lies
    // within 2^-21 of a half-integer, both round to the same integer. Those few take the extended
    // path, and so do products beyond the 32-bit integers, which convert to the integer
    // indefinite value, far from them.
    const __m128d scales = _mm_set1_pd(static_cast<double>(geometry.scale));
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d far_from_half = _mm_set1_pd(0.5 - 0x1p-21);
    const auto origin_row = static_cast<std::uint32_t>(geometry.h) + 35u;
    for (const FernPoint& point : points) {
      const __m128d product = _mm_mul_pd(_mm_loadu_pd(&point.x), scales);
      const __m128i rounded = _mm_cvtpd_epi32(product);
      const __m128d off = _mm_and_pd(_mm_sub_pd(product, _mm_cvtepi32_pd(rounded)), magnitude);
      if (_mm_movemask_pd(_mm_cmplt_pd(off, far_from_half)) != 3) {
        sink(geometry.PixelFor(point));
        continue;
      }
      const auto column = static_cast<std::uint32_t>(_mm_cvtsi128_si32(rounded));
      const auto row = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(rounded, 4)));
      sink(PixelPosition{
          static_cast<std::int32_t>(static_cast<std::uint32_t>(geometry.center_column) + column),
          static_cast<std::int32_t>(origin_row - row)});
    }
#else
    for (const FernPoint& point : points) sink(geometry.PixelFor(point));
#endif
  }

  // PixelFor of each of `points`, into out[0, points.size()).
  void PixelsFor(std::span<const FernPoint> points, PixelPosition* out) const {
    PixelsFor(points, [&out](PixelPosition pixel) { *out++ = pixel; });
  }

  // The default floating-point environment rounds to nearest, halves to even. std::llrint is the
  // x87 fistp, but compilers call the library for it (it may set errno); the drawing does this
  // twice a point, so the instruction is written out where the compiler allows it.
  static std::int64_t RoundHalfEven(long double v) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    std::int64_t rounded;
    asm("fistpll %0" : "=m"(rounded) : "t"(v) : "st");
    return rounded;
#else
    return std::llrint(v);
#endif
  }
};

}  // namespace fern
