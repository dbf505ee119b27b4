#pragma once
// What a press of the button draws, over any canvas: clear the paint box black, then plot the
// points of the fern one pixel each, scaled to the paint box's size at the start of the drawing.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "fern/color.hpp"
#include "fern/drawing_geometry.hpp"
#include "fern/fern_canvas.hpp"
#include "fern/fern_chain.hpp"

namespace fern {

inline constexpr std::uint64_t kPointsPerDrawing = 400'000;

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
