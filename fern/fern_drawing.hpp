#pragma once
// What a press of the button draws, over any canvas: clear the paint box black, then plot the
// points of the fern one pixel each, scaled to the paint box's size at the start of the drawing.

#include <cmath>
#include <concepts>
#include <cstdint>

#include "fern/color.hpp"
#include "fern/fern_iteration.hpp"
#include "fern/random_source.hpp"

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
    const std::int64_t x = std::int64_t{center_column} + RoundHalfEven(scale * static_cast<long double>(p.x));
    const std::int64_t y =
        std::int64_t{h} - RoundHalfEven(scale * static_cast<long double>(p.y)) + 35;
    return {static_cast<std::int32_t>(static_cast<std::uint64_t>(x)),
            static_cast<std::int32_t>(static_cast<std::uint64_t>(y))};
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

// One drawing in progress: the geometry, the random source and the current point, so that a long
// drawing can be plotted in pieces (to report progress or stop between them) with exactly the
// pixels of one uninterrupted run.
class FernDrawing {
 public:
  FernDrawing(std::int32_t width, std::int32_t height, std::uint32_t seed)
      : geometry_(DrawingGeometry::For(width, height)), random_(seed) {}

  // Plots the next `points` points of the fern, over whatever the canvas shows.
  template <FernCanvas C>
  void Plot(C& canvas, std::uint64_t points) {
    // Locals rather than members in the loop, so that nothing forces them through memory.
    const DrawingGeometry geometry = geometry_;
    FernPoint point = point_;
    for (std::uint64_t i = 0; i < points; ++i) {
      point = NextFernPoint(point, random_.NextReal());
      const PixelPosition pixel = geometry.PixelFor(point);
      canvas.SetPixel(pixel.x, pixel.y, kFernColor);
    }
    point_ = point;
  }

 private:
  DrawingGeometry geometry_;
  RandomSource random_;
  FernPoint point_ = kFernStart;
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
