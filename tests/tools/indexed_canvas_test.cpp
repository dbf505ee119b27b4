/*
 * Runs the same drawing calls on an IndexedCanvas and on a MemoryCanvas of equal size and
 * background. The two are then compared pixel by pixel, so the memory canvas defines the right
 * picture. A second test fills the indexed canvas with colours until it has to refuse one.
 */
#include "tools/fern-render/indexed_canvas.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "fern/fern_drawing.hpp"
#include "fern/memory_canvas.hpp"

namespace fern_render {
namespace {

constexpr fern::Color kGrey = fern::RgbColor(240, 240, 240);

// The same operations on both canvases, including clipped and empty ones.
template <class C>
void Scribble(C& canvas) {
  canvas.Brush.Color = fern::RgbColor(255, 0, 0);
  canvas.FillRect(-5, 2, 4, 6);
  canvas.FillRect(3, 3, 3, 9);
  canvas.Brush.Color = fern::RgbColor(0, 0, 255);
  canvas.FillRect(10, 10, 1000, 1000);
  canvas.FillRect(7, 7, 2, 2);
  // The diagonal runs from bottom left to top right in forty different colours, ending at (39, 78,
  // 117), well within the limit of 256.
  for (int i = 0; i < 40; ++i) canvas.SetPixel(i, 39 - i, fern::RgbColor(i, 2 * i, 3 * i));
  for (int p : {-1, 40, INT_MIN, INT_MAX}) canvas.SetPixel(p, 5, fern::kFernColor);
  canvas.SetPixel(5, 5, kGrey);
  fern::DrawFernPoints(canvas, 40, 40, 11, 3000);
}

TEST(IndexedCanvas, ShowsTheSamePictureAsTheMemoryCanvas) {
  fern::MemoryCanvas reference(40, 40, kGrey);
  IndexedCanvas canvas(40, 40, kGrey);
  Scribble(reference);
  Scribble(canvas);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(canvas.PixelAt(x, y), reference.PixelAt(x, y)) << x << "," << y;
  }
  EXPECT_EQ(canvas.Brush.Color, reference.Brush.Color);
}

TEST(IndexedCanvas, HoldsAtMost256Colours) {
  IndexedCanvas canvas(300, 1);
  // These 255 blues and the starting background make 256 colours, so a visible (1, 1, 1) is one
  // too many.
  for (int i = 1; i < 256; ++i) canvas.SetPixel(i, 0, fern::RgbColor(0, 0, i));
  canvas.SetPixel(0, 0, fern::RgbColor(0, 0, 7));     // a colour already held costs nothing
  canvas.SetPixel(1000, 0, fern::RgbColor(1, 1, 1));  // clipped: no colour needed
  EXPECT_THROW(canvas.SetPixel(256, 0, fern::RgbColor(1, 1, 1)), std::length_error);
  // The refused call must leave earlier pixels as they were.
  EXPECT_EQ(canvas.PixelAt(255, 0), fern::RgbColor(0, 0, 255));
  EXPECT_EQ(canvas.PixelAt(0, 0), fern::RgbColor(0, 0, 7));
  EXPECT_THROW(IndexedCanvas(-1, 5), std::invalid_argument);
}

}  // namespace
}  // namespace fern_render
