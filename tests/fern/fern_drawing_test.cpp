/*
 * Checks how a paint box size and a seed become the pixels of a fern. DrawingGeometry derives a
 * centre column, a reduced height and a scale from the box; PixelFor maps one fern point to a
 * pixel, and PixelsFor does the same for a block. The drawing tests run DrawFernPoints,
 * FernDrawing and PressFern on a RecordingCanvas, which keeps the raw calls, or on a MemoryCanvas,
 * which keeps the resulting picture. Expected pixels follow from the geometry that the first tests
 * fix.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "fern/memory_canvas.hpp"
#include "fern/press.hpp"

namespace fern {
namespace {

// Records every call the drawing makes, in order, without clipping anything.
struct RecordingCanvas {
  struct Fill {
    Color color;
    int x1, y1, x2, y2;
  };
  struct {
    // The member hides the type of the same name, hence the qualified fern::Color. The start value
    // is neither the background nor the fern colour, so a change by the drawing code shows.
    fern::Color Color = 0x123456;
  } Brush;
  std::vector<Fill> fills;
  // Runs parallel to pixel_colors: entry i of both comes from the same SetPixel call.
  std::vector<PixelPosition> pixels;
  std::vector<Color> pixel_colors;

  void FillRect(int x1, int y1, int x2, int y2) { fills.push_back({Brush.Color, x1, y1, x2, y2}); }
  void SetPixel(int x, int y, Color c) {
    pixels.push_back({x, y});
    pixel_colors.push_back(c);
  }
};

TEST(DrawingGeometry, DesignedPaintBox) {
  // The height loses 40 rows, 592 - 40 = 552; the scale is 552 / 10 = 55; the origin row is 552 +
  // 35 = 587.
  const DrawingGeometry g = DrawingGeometry::For(624, 592);
  EXPECT_EQ(g.center_column, 312);
  EXPECT_EQ(g.h, 552);
  EXPECT_EQ(g.scale, 55);
  EXPECT_EQ(g.OriginRow(), 587);
}

TEST(DrawingGeometry, OddWidthRoundsTheCentreDown) {
  EXPECT_EQ(DrawingGeometry::For(625, 592).center_column, 312);
}

// Division truncates toward zero, so heights 31 to 49, where h runs from -9 to 9, give scale 0,
// while height 30 gives -10 / 10 = -1 and height 21 gives -19 / 10 = -1.
TEST(DrawingGeometry, ScaleByHeight) {
  const struct {
    int height;
    int scale;
  } cases[] = {{31, 0},  {40, 0},  {49, 0},  {50, 1}, {59, 1},  {60, 2},
               {30, -1}, {21, -1}, {20, -2}, {0, -4}, {-1, -4}, {592, 55}};
  for (const auto& c : cases) {
    EXPECT_EQ(DrawingGeometry::For(624, c.height).scale, c.scale) << "height " << c.height;
  }
}

TEST(DrawingGeometry, ScaleIsTheTruncatedTenthForEvery32BitHeight) {
  auto check = [](std::int32_t h) {
    // Added as unsigned because h + 40 overflows for h near INT32_MAX; the wrapped height must
    // come back to h when For takes the 40 off again.
    const auto height = static_cast<std::int32_t>(static_cast<std::uint32_t>(h) + 40u);
    const DrawingGeometry g = DrawingGeometry::For(624, height);
    ASSERT_EQ(g.h, h);
    ASSERT_EQ(g.scale, h / 10) << "h " << h;
  };
  for (std::int64_t h = INT32_MIN; h < INT32_MIN + 100000LL; ++h)
    check(static_cast<std::int32_t>(h));
  for (std::int64_t h = -100000; h <= 100000; ++h) check(static_cast<std::int32_t>(h));
  // A 64-bit counter is needed here: a 32-bit one could not step past INT32_MAX to end the loop.
  for (std::int64_t h = INT32_MAX - 100000LL; h <= INT32_MAX; ++h)
    check(static_cast<std::int32_t>(h));
  std::mt19937 random(3);
  for (int i = 0; i < 1000000; ++i) check(static_cast<std::int32_t>(random()));
}

TEST(DrawingGeometry, FirstPointsOfADrawing) {
  const DrawingGeometry g = DrawingGeometry::For(624, 592);
  // Random real 0.0 picks map 1, which sends the start point to (0.84, 1.645); times 55 that is
  // 46.2 and 90.475, so the pixel is 312 + 46 and 587 - 90.
  EXPECT_EQ(g.PixelFor(NextFernPoint(kFernStart, 0.0)), (PixelPosition{358, 497}));
  EXPECT_EQ(g.PixelFor(NextFernPoint(kFernStart, 0.999)), (PixelPosition{312, 587}));
}

TEST(DrawingGeometry, RoundsHalvesToEven) {
  const DrawingGeometry g{0, 0, 2};  // origin row 35
  // Twice 0.75 is 1.5 and twice 1.25 is 2.5, and both round to 2. Rows count down from 35, so 0.75
  // gives row 33.
  const struct {
    double x;
    int column;
  } cases[] = {{0.25, 0}, {0.75, 2}, {1.25, 2}, {-0.25, 0}, {-0.75, -2}, {0.26, 1}, {0.74, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(g.PixelFor({c.x, c.x}), (PixelPosition{c.column, 35 - c.column})) << c.x;
  }
}

TEST(DrawingGeometry, RoundingAgreesWithTheLibrarysLlrintEverywhere) {
  // Needs a long double finer than a double: -7.4999999999999999 would become -7.5 as a double and
  // round to -8, not -7. 0x1p63 and the two 1e30 values do not fit in 64 bits, and RoundHalfEven
  // is held to whatever llrint gives there.
  const long double cases[] = {
      0.5L,    1.5L,     2.5L,    -0.5L, -1.5L,  -2.5L,     0.0L,      -0.0L,
      0x1p62L, -0x1p63L, 0x1p63L, 1e30L, -1e30L, 0x1.8p-1L, 123456.5L, -7.4999999999999999L};
  for (long double v : cases) EXPECT_EQ(DrawingGeometry::RoundHalfEven(v), std::llrint(v)) << v;
  std::mt19937_64 random(8);
  for (int i = 0; i < 100000; ++i) {
    const long double v = static_cast<long double>(static_cast<std::int64_t>(random())) /
                          static_cast<long double>(std::uint64_t{1} << (random() % 64));
    ASSERT_EQ(DrawingGeometry::RoundHalfEven(v), std::llrint(v)) << v;
  }
}

TEST(DrawingGeometry, PassesOnTheLow32BitsOfThe64BitSums) {
  // INT32_MAX + 1 wraps to INT32_MIN in the column; the row is INT32_MIN + 35, less the rounded y.
  const DrawingGeometry g{INT32_MAX, INT32_MIN, 1};
  EXPECT_EQ(g.PixelFor({1.0, 0.0}), (PixelPosition{INT32_MIN, INT32_MIN + 35}));
  EXPECT_EQ(g.PixelFor({0.0, 1.0}).y, INT32_MIN + 34);
  EXPECT_EQ((DrawingGeometry{INT32_MIN, 0, 1}.PixelFor({-1.0, 0.0}).x), INT32_MAX);
}

// The pixels of a block, computed two coordinates at a time, against PixelFor one point at a
// time: products exactly on and next to half-integers, beyond the integers, not finite, and many at
// random over every scale.
TEST(DrawingGeometry, PixelsOfABlockArePixelForOfEachPoint) {
  std::vector<std::pair<DrawingGeometry, FernPoint>> cases;
  const DrawingGeometry designed = DrawingGeometry::For(624, 592);
  for (double half : {0.5, 1.5, 2.5, -0.5, -3.5, 287.5, -190.5}) {
    // The quotient is itself rounded, so its product with 55 may miss the half-integer;
    // neighbouring doubles are tried as well.
    const double on = half / 55;  // scale 55: products at and around the half-integer
    for (double x : {on, std::nextafter(on, 0.0), std::nextafter(on, 1e9),
                     std::nextafter(std::nextafter(on, 1e9), 1e9)}) {
      cases.push_back({designed, {x, x}});
    }
  }
  const DrawingGeometry twice{0, 0, 2};  // x * 2 is exact: exact halves
  for (double x : {0.25, 0.75, 1.25, -0.25, -0.75, 0x1p-30, 0x1.8p29, 0x1p29 + 0.25}) {
    cases.push_back({twice, {x, -x}});
  }
  const DrawingGeometry huge{7, 9, 214748364};  // the largest scale a height gives
  // 10.53 times this scale is about 2.26e9, past INT32_MAX, so the column wraps here.
  for (double x : {5.0, 5.000000001, 10.53, -3.47, 1e-9, 0.5 / 214748364}) {
    cases.push_back({huge, {x, x / 3}});
  }
  for (double x : {1e300, -1e300, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN(), 0x1p30 / 55, -0x1p30 / 55}) {
    // The odd value goes into one coordinate at a time, with 1.0 in the other, to show that
    // neither disturbs its neighbour.
    cases.push_back({designed, {x, 1.0}});
    cases.push_back({designed, {1.0, x}});
  }
  std::mt19937_64 random(12);
  std::uniform_real_distribution<double> coordinate(-4.0, 11.0);
  for (int i = 0; i < 200000; ++i) {
    const auto height = static_cast<std::int32_t>(random() % 100000) - 1000;
    cases.push_back({DrawingGeometry::For(static_cast<std::int32_t>(random() % 5000), height),
                     {coordinate(random), coordinate(random)}});
  }
  for (const auto& [geometry, point] : cases) {
    PixelPosition block;
    geometry.PixelsFor({&point, 1}, &block);
    ASSERT_EQ(block, geometry.PixelFor(point))
        << "scale " << geometry.scale << " point " << point.x << ", " << point.y;
  }
  // And a whole block at once.
  std::vector<FernPoint> points;
  // One geometry now serves all the points, odd values among them, so a result written to the
  // wrong slot shows up.
  for (const auto& c : cases) points.push_back(c.second);
  std::vector<PixelPosition> pixels(points.size());
  designed.PixelsFor(points, pixels.data());
  for (std::size_t i = 0; i < points.size(); ++i) {
    ASSERT_EQ(pixels[i], designed.PixelFor(points[i])) << i;
  }
}

TEST(DrawFernPoints, OnePixelOfTheFernColourPerPoint) {
  RecordingCanvas canvas;
  DrawFernPoints(canvas, 624, 592, 42);
  EXPECT_EQ(canvas.pixels.size(), kPointsPerDrawing);
  EXPECT_TRUE(canvas.fills.empty());
  for (Color c : canvas.pixel_colors) ASSERT_EQ(c, kFernColor);
  EXPECT_EQ(canvas.Brush.Color, 0x123456u) << "drawing leaves the brush alone";
}

TEST(DrawFernPoints, AtTheDesignedSizeEveryPixelLiesInsideTheFernsBox) {
  for (std::uint32_t seed : {0u, 1u, 2u, 987654321u}) {
    RecordingCanvas canvas;
    DrawFernPoints(canvas, 624, 592, seed);
    // These limits are the fern's bounds times 55: -3.47 gives -191 and 3.34 gives 184 about
    // column 312, and 10.53 gives 579 rows above row 587.
    for (PixelPosition p : canvas.pixels) {
      ASSERT_GE(p.x, 121);
      ASSERT_LE(p.x, 496);
      ASSERT_GE(p.y, 8);
      ASSERT_LE(p.y, 587);
    }
  }
}

TEST(DrawFernPoints, SmallHeightsDrawEveryPointOnTheOnePixel) {
  // height - 40 runs from -9 to 9, so the scale is 0 and each point falls on the origin: column
  // 101 / 2 = 50, row height - 5.
  for (int height = 31; height <= 49; ++height) {
    RecordingCanvas canvas;
    DrawFernPoints(canvas, 101, height, 5, 10000);
    const std::set<std::pair<int, int>> distinct = [&] {
      std::set<std::pair<int, int>> s;
      for (PixelPosition p : canvas.pixels) s.insert({p.x, p.y});
      return s;
    }();
    EXPECT_EQ(distinct, (std::set<std::pair<int, int>>{{50, height - 5}})) << "height " << height;
  }
}

TEST(DrawFernPoints, NegativeScaleTurnsTheFigureHalfAboutTheOrigin) {
  // Heights 70 and 10 give scales 3 and -3, both with the origin at (cx, H - 5).
  RecordingCanvas upright, turned;
  DrawFernPoints(upright, 200, 70, 77, 20000);
  DrawFernPoints(turned, 200, 10, 77, 20000);
  ASSERT_EQ(upright.pixels.size(), turned.pixels.size());
  // Both runs take the same points from seed 77, and rounding halves to even is symmetric about
  // zero, so each offset from the origin is exactly negated. The origin rows are 30 + 35 = 65 and
  // -30 + 35 = 5.
  for (std::size_t i = 0; i < upright.pixels.size(); ++i) {
    ASSERT_EQ(upright.pixels[i].x - 100, -(turned.pixels[i].x - 100)) << i;
    ASSERT_EQ(upright.pixels[i].y - 65, -(turned.pixels[i].y - 5)) << i;
  }
}

TEST(DrawFernPoints, SameSeedSamePicture) {
  RecordingCanvas a, b, c;
  DrawFernPoints(a, 624, 592, 1000);
  DrawFernPoints(b, 624, 592, 1000);
  DrawFernPoints(c, 624, 592, 1001);
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_NE(a.pixels, c.pixels);
}

TEST(FernDrawing, PlottingInPiecesDrawsTheSamePixelsAsOneRun) {
  RecordingCanvas whole, pieces;
  DrawFernPoints(whole, 624, 592, 31, 10000);
  FernDrawing drawing(624, 592, 31);
  // The pieces add up to 10000. The drawing must carry its point and random source over from call
  // to call, and a piece of 0 must use up neither.
  for (std::uint64_t piece : {0u, 1u, 999u, 4000u, 5000u}) drawing.Plot(pieces, piece);
  EXPECT_EQ(pieces.pixels, whole.pixels);
}

TEST(PressFern, FillsThePaintBoxBlackThenDraws) {
  RecordingCanvas canvas;
  PressFern(canvas, 624, 592, 9);
  ASSERT_EQ(canvas.fills.size(), 1u);
  EXPECT_EQ(canvas.fills[0].color, kBackgroundColor);
  EXPECT_EQ(canvas.fills[0].x1, 0);
  EXPECT_EQ(canvas.fills[0].y1, 0);
  EXPECT_EQ(canvas.fills[0].x2, 624);
  EXPECT_EQ(canvas.fills[0].y2, 592);
  EXPECT_EQ(canvas.Brush.Color, kBackgroundColor);
  EXPECT_EQ(canvas.pixels.size(), kPointsPerDrawing);
}

TEST(PressFern, ASecondPressLeavesNothingOfTheFirst) {
  MemoryCanvas twice(624, 592, RgbColor(240, 240, 240));
  PressFern(twice, 624, 592, 1);
  PressFern(twice, 624, 592, 2);
  MemoryCanvas once(624, 592, RgbColor(240, 240, 240));
  PressFern(once, 624, 592, 2);
  EXPECT_EQ(twice.Pixels(), once.Pixels());
}

TEST(PressFern, PictureHoldsOnlyBlackAndFern) {
  // The grey is neither black nor the fern colour, so a pixel that the press failed to cover would
  // stand out.
  MemoryCanvas canvas(624, 592, RgbColor(240, 240, 240));
  PressFern(canvas, 624, 592, 3);
  std::size_t fern = 0;
  for (Color c : canvas.Pixels()) {
    ASSERT_TRUE(c == kBackgroundColor || c == kFernColor);
    fern += c == kFernColor;
  }
  // Points that share a pixel count once, out of 624 * 592 = 369408 pixels in the box.
  EXPECT_GT(fern, 50000u);
  EXPECT_LT(fern, 62000u);
}

TEST(DrawFernPoints, DrawsOverWhatThePaintBoxShows) {
  const Color grey = RgbColor(240, 240, 240);
  MemoryCanvas canvas(624, 592, grey);
  DrawFernPoints(canvas, 624, 592, 4);
  std::size_t fern = 0, other = 0;
  for (Color c : canvas.Pixels()) {
    ASSERT_TRUE(c == grey || c == kFernColor);
    (c == kFernColor ? fern : other)++;
  }
  EXPECT_GT(fern, 50000u);
  EXPECT_GT(other, 300000u);
}

}  // namespace
}  // namespace fern
