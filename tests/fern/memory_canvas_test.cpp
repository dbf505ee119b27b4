#include "fern/memory_canvas.hpp"

#include <gtest/gtest.h>

namespace fern {
namespace {

constexpr Color kGrey = RgbColor(240, 240, 240);
constexpr Color kRed = RgbColor(255, 0, 0);

TEST(Color, PacksRedInTheLowestByte) {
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
  canvas.FillRect(2, 2, 1, 1);
  canvas.FillRect(0, 0, 0, 3);
  for (Color c : canvas.Pixels()) EXPECT_EQ(c, kGrey);
  canvas.FillRect(-100, -100, 100, 100);
  for (Color c : canvas.Pixels()) EXPECT_EQ(c, kRed);
}

TEST(MemoryCanvas, PixelsOutsideAreIgnored) {
  MemoryCanvas canvas(3, 2, kGrey);
  const int outside[][2] = {{-1, 0},       {0, -1}, {3, 0}, {0, 2}, {INT32_MIN, INT32_MIN},
                            {INT32_MAX, 1}};
  for (const auto& p : outside) canvas.SetPixel(p[0], p[1], kRed);
  for (Color c : canvas.Pixels()) EXPECT_EQ(c, kGrey);
  canvas.SetPixel(2, 1, kRed);
  EXPECT_EQ(canvas.PixelAt(2, 1), kRed);
  EXPECT_EQ(canvas.PixelAt(1, 1), kGrey);
}

}  // namespace
}  // namespace fern
