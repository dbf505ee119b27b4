#pragma once
// What a press of the button draws, over any canvas: clear the paint box black, then plot the
// points of the fern one pixel each, scaled to the paint box's size at the start of the drawing.

#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fern/color.hpp"
#include "fern/fern_chain.hpp"
#include "fern/fern_iteration.hpp"

namespace fern {

inline constexpr std::uint64_t kPointsPerDrawing = 400'000;

// What the drawing needs of a surface. Coordinates are relative to the paint box's top-left
// corner; FillRect leaves column x2 and row y2 unfilled; SetPixel ignores pixels outside the
// surface's clip rectangle.
template <class C>
concept FernCanvas = requires(C canvas, Color color, int v) {
  canvas.Brush.Color = color;
  canvas.FillRect(v, v, v, v);
  canvas.SetPixel(v, v, color);
};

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

// The paint box turns black: the first half of a press.
template <FernCanvas C>
void ClearPaintBox(C& canvas, std::int32_t width, std::int32_t height) {
  canvas.Brush.Color = kBackgroundColor;
  canvas.FillRect(0, 0, width, height);
}

// One drawing in progress: the geometry and the chain of points, so that a long drawing can be
// plotted in pieces (to report progress or stop between them) with exactly the pixels of one
// uninterrupted run.
class FernDrawing {
 public:
  FernDrawing(std::int32_t width, std::int32_t height, std::uint32_t seed)
      : geometry_(DrawingGeometry::For(width, height)), chain_(seed) {}

  // Plots the next `points` points of the fern, one SetPixel each and in order, over whatever the
  // canvas shows.
  template <FernCanvas C>
  void Plot(C& canvas, std::uint64_t points) {
    std::array<FernPoint, kChainBlock> block;
    std::array<PixelPosition, kChainBlock> pixels;
    for (std::uint64_t done = 0; done < points;) {
      const std::size_t count =
          static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), points - done));
      chain_.Next({block.data(), count});
      geometry_.PixelsFor({block.data(), count}, pixels.data());
      for (std::size_t i = 0; i < count; ++i) canvas.SetPixel(pixels[i].x, pixels[i].y, kFernColor);
      done += count;
    }
  }

 private:
  DrawingGeometry geometry_;
  FernChain chain_;
};

// Plots `points` points of the fern from the start point, over whatever the canvas shows.
template <FernCanvas C>
void DrawFernPoints(C& canvas, std::int32_t width, std::int32_t height, std::uint32_t seed,
                    std::uint64_t points = kPointsPerDrawing) {
  FernDrawing(width, height, seed).Plot(canvas, points);
}

// One press of the button, with the seed given: the paint box turns black, then the fern.
template <FernCanvas C>
void PressFern(C& canvas, std::int32_t width, std::int32_t height, std::uint32_t seed,
               std::uint64_t points = kPointsPerDrawing) {
  ClearPaintBox(canvas, width, height);
  DrawFernPoints(canvas, width, height, seed, points);
}

}  // namespace fern
