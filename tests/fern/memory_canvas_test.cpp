/*
 * Checks colour packing and the two canvases that hold a picture in memory. MemoryCanvas is tested
 * directly for half-open fills and clipping, and then serves as the reference for IndexedCanvas:
 * Scribble runs one sequence of calls on both, and the pictures must match pixel by pixel.
 * IndexedCanvas differs in holding at most 256 colours, and the last test fixes when it refuses a
 * further one.
 */
#include "fern/memory_canvas.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "fern/press.hpp"

namespace fern {
namespace {

constexpr Color kGrey = RgbColor(240, 240, 240);
constexpr Color kRed = RgbColor(255, 0, 0);

TEST(Color, PacksRedInTheLowestByte) {
  // 0x0096FF00 reads as blue 0x96, green 0xFF and red 0.
  EXPECT_EQ(kFernColor, 0x0096FF00u);
  EXPECT_EQ(kBackgroundColor, 0u);
  EXPECT_EQ(RgbColor(1, 2, 3), 0x00030201u);
  EXPECT_EQ(RedOf(0x00030201u), 1);
  EXPECT_EQ(GreenOf(0x00030201u), 2);
  EXPECT_EQ(BlueOf(0x00030201u), 3);
}

TEST(MemoryCanvas, FillExcludesTheRightColumnAndBottomRow) {
  MemoryCanvas canvas(5, 4, kGrey);
  canvas.Brush.Color = kRed;
  canvas.FillRect(1, 1, 3, 3);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
      EXPECT_EQ(canvas.PixelAt(x, y), inside ? kRed : kGrey) << x << "," << y;
    }
  }
}

TEST(MemoryCanvas, FillIsClippedAndEmptyRectanglesFillNothing) {
  MemoryCanvas canvas(3, 3, kGrey);
  canvas.Brush.Color = kRed;
  // Right and bottom lie before left and top; the corners are not swapped to make a rectangle.
  canvas.FillRect(2, 2, 1, 1);
  canvas.FillRect(0, 0, 0, 3);
  for (Color c : canvas.Pixels()) EXPECT_EQ(c, kGrey);
  canvas.FillRect(-100, -100, 100, 100);
  for (Color c : canvas.Pixels()) EXPECT_EQ(c, kRed);
}

TEST(MemoryCanvas, PixelsOutsideAreIgnored) {
  MemoryCanvas canvas(3, 2, kGrey);
  // The extreme values would overflow a 32-bit index if it were computed before the range check.
  const int outside[][2] = {{-1, 0},       {0, -1}, {3, 0}, {0, 2}, {INT32_MIN, INT32_MIN},
                            {INT32_MAX, 1}};
  for (const auto& p : outside) canvas.SetPixel(p[0], p[1], kRed);
  for (Color c : canvas.Pixels()) EXPECT_EQ(c, kGrey);
  canvas.SetPixel(2, 1, kRed);
  EXPECT_EQ(canvas.PixelAt(2, 1), kRed);
  EXPECT_EQ(canvas.PixelAt(1, 1), kGrey);
}

// The same operations on both canvases, including clipped and empty ones.
template <class C>
void Scribble(C& canvas) {
  canvas.Brush.Color = RgbColor(255, 0, 0);
  canvas.FillRect(-5, 2, 4, 6);
  canvas.FillRect(3, 3, 3, 9);
  canvas.Brush.Color = RgbColor(0, 0, 255);
  canvas.FillRect(10, 10, 1000, 1000);
  canvas.FillRect(7, 7, 2, 2);
  for (int i = 0; i < 40; ++i) canvas.SetPixel(i, 39 - i, RgbColor(i, 2 * i, 3 * i));
  for (int p : {-1, 40, INT_MIN, INT_MAX}) canvas.SetPixel(p, 5, kFernColor);
  canvas.SetPixel(5, 5, kGrey);
  // Height 40 gives scale 0, so all 3000 points land on column 20, row 35.
  DrawFernPoints(canvas, 40, 40, 11, 3000);
}

TEST(IndexedCanvas, ShowsTheSamePictureAsTheMemoryCanvas) {
  MemoryCanvas reference(40, 40, kGrey);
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
  // The canvas already holds the colour it was made with, so 255 more bring it to 256.
  for (int i = 1; i < 256; ++i) canvas.SetPixel(i, 0, RgbColor(0, 0, i));
  canvas.SetPixel(0, 0, RgbColor(0, 0, 7));     // a colour already held costs nothing
  canvas.SetPixel(1000, 0, RgbColor(1, 1, 1));  // clipped: no colour needed
  // Column 256 lies inside the canvas, so a 257th colour is needed and refused; the pixels drawn
  // before stay as they are.
  EXPECT_THROW(canvas.SetPixel(256, 0, RgbColor(1, 1, 1)), std::length_error);
  EXPECT_EQ(canvas.PixelAt(255, 0), RgbColor(0, 0, 255));
  EXPECT_EQ(canvas.PixelAt(0, 0), RgbColor(0, 0, 7));
  EXPECT_THROW(IndexedCanvas(-1, 5), std::invalid_argument);
}

}  // namespace
}  // namespace fern
