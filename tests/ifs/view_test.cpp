#include "ifs/view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ifs/definition_file.hpp"
#include "ifs/error.hpp"

namespace ifs {
namespace {

// The halves towards the corners (0, 0), (1, 0) and (0.5, 1).
const Entry kTriangle = ParseDefinitionFile(
    "triangle { 0.5 0 0 0.5 0 0 0.333333  0.5 0 0 0.5 0.5 0 0.333333\n"
    "           0.5 0 0 0.5 0.25 0.5 0.333334 }",
    "t.ifs")[0];

struct Located {
  int column, row;
  friend bool operator==(const Located&, const Located&) = default;
};

Located Locate(const View& view, Point p) {
  std::uint32_t column, row;
  if (!view.Locate(p, column, row)) return {-1, -1};
  return {static_cast<int>(column), static_cast<int>(row)};
}

TEST(View, FittedTriangleHoldsEveryPointWithinTheMargins) {
  const SampleGrid grid(624, 592, 1);
  Chain measuring(kTriangle, 5489);
  ExtentSink extent;
  measuring.Plot(400'000, extent);
  const Region measured = extent.Extent();
  // The chain comes close to every corner of the known attractor: a run of 12 picks of one map,
  // within 2^-12 of its corner, is to be expected among 400,000 points.
  EXPECT_NEAR(measured.x_min, 0, 1e-3);
  EXPECT_NEAR(measured.x_max, 1, 1e-3);
  EXPECT_NEAR(measured.y_min, 0, 1e-3);
  EXPECT_NEAR(measured.y_max, 1, 1e-3);

  const View view = View::Fitting(measured, grid);
  Chain drawing(kTriangle, 5489);
  int outside = 0;
  int left = 624, right = -1, top = 592, bottom = -1;
  auto sink = [&](Point p, std::size_t) {
    const Located at = Locate(view, p);
    if (at.column < 0) return void(++outside);
    left = std::min(left, at.column), right = std::max(right, at.column);
    top = std::min(top, at.row), bottom = std::max(bottom, at.row);
  };
  drawing.Plot(400'000, sink);
  EXPECT_EQ(outside, 0);
  // 1 x 1 units at min(0.96 * 624, 0.96 * 592) = 568.32 samples a unit, centred on (312, 296):
  // columns 312 -+ 284.16 and rows 296 -+ 284.16, rounded down.
  EXPECT_EQ(left, 27);
  EXPECT_EQ(right, 596);
  EXPECT_EQ(top, 11);
  EXPECT_EQ(bottom, 580);
  // The apex (0.5, 1) is at the top, in the middle column.
  EXPECT_EQ(Locate(view, {0.5, 1}), (Located{312, 11}));
  EXPECT_EQ(Locate(view, {0, 0}), (Located{27, 580}));
}

TEST(View, ExplicitRegionOneFactorCentredHalfOpenSamples) {
  // 2 x 2 units on 4 x 2 samples: one sample a unit, the region centred across.
  const View view = View::Showing({-1, -1, 1, 1}, SampleGrid(4, 2, 1));
  EXPECT_EQ(view.Scale(), 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    Point p;
    Located at;
  } cases[] = {
      {{0, 0}, {2, 1}},    {{-1, 0.999}, {1, 0}},    {{1, 0}, {3, 1}},     {{-2, 0}, {0, 1}},
      {{2, 0}, {-1, -1}},  {{-2.0001, 0}, {-1, -1}}, {{0, 1}, {2, 0}},     {{0, -0.5}, {2, 1}},
      {{0, -1}, {-1, -1}}, {{0, 1.0001}, {-1, -1}},  {{nan, 0}, {-1, -1}}, {{0, -1e308}, {-1, -1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Locate(view, c.p), c.at) << "(" << c.p.x << ", " << c.p.y << ")";
  }
}

TEST(View, SupersamplesAndDegenerateExtents) {
  // A fitted segment of no height is scaled by its width alone; a single point by 1.
  const View line = View::Fitting({0, 3, 10, 3}, SampleGrid(100, 10, 2));
  EXPECT_EQ(line.Scale(), 200 * 0.96L / 10);
  EXPECT_EQ(Locate(line, {5, 3}), (Located{100, 10}));
  const View point = View::Fitting({7, 7, 7, 7}, SampleGrid(3, 3, 1));
  EXPECT_EQ(Locate(point, {7, 7}), (Located{1, 1}));
}

TEST(View, AnExplicitRegionMustBeFiniteAndOrdered) {
  const double inf = std::numeric_limits<double>::infinity();
  const Region bad[] = {
      {1, 0, 0, 1}, {0, 0, 0, 1}, {0, 1, 1, 1}, {0, 0, inf, 1}, {std::nan(""), 0, 1, 1}};
  for (const Region& region : bad) {
    EXPECT_THROW(View::Showing(region, SampleGrid(10, 10, 1)), Error);
  }
  EXPECT_NO_THROW(View::Showing({-1e308, -1e308, 1e308, 1e308}, SampleGrid(10, 10, 1)));
}

TEST(SampleGrid, RefusesSizesBeyondTheLimits) {
  EXPECT_EQ(SampleGrid(16384, 16384, 1).Samples(), 1u << 28);
  EXPECT_EQ(SampleGrid(8192, 8192, 2).Samples(), 1u << 28);
  const struct {
    std::uint32_t width, height, supersample;
  } bad[] = {{16385, 16384, 1},
             {8193, 8192, 2},
             {0, 10, 1},
             {10, 0, 1},
             {10, 10, 0},
             {10, 10, 9},
             {0xFFFFFFFFu, 0xFFFFFFFFu, 8},
             {65536, 65536, 1}};
  for (const auto& b : bad) {
    EXPECT_THROW(SampleGrid(b.width, b.height, b.supersample), Error)
        << b.width << " x " << b.height << " / " << b.supersample;
  }
  try {
    SampleGrid(16385, 16384, 1);
  } catch (const Error& error) {
    EXPECT_STREQ(
        error.what(),
        "a picture of 16385 x 16384 pixels at 1 x 1 samples a pixel is larger than the limit "
        "of 268435456 samples");
  }
}

}  // namespace
}  // namespace ifs
