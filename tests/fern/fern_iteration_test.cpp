/*
 * Checks the step that carries a fern point to the next one: a random real from 0 up to but not
 * including 1 picks one of four maps, and that map moves the point. The first tests feed chosen
 * reals to FernMapFor and NextFernPoint; the orbit tests draw one real per point from
 * base::RandomReal, so the seed fixes the whole run. Images and orbit points are compared exactly,
 * so a change in the precision of the arithmetic shows.
 */
#include "fern/fern_iteration.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "base/random_real.hpp"

namespace fern {
namespace {

constexpr double kStep = 0x1p-32;  // the spacing of the random reals

struct MapCase {
  const char* name;
  double r;
  int map;
  FernPoint image_of_start;
};

TEST(NextFernPoint, EachMapSendsTheStartPointToItsImage) {
  const MapCase cases[] = {
      {"map 1", 0.5, 1, {0.84, 1.645}},
      {"map 2", 0.9, 2, {0.25, 1.83}},
      {"map 3", 0.95, 3, {-0.135, 0.7}},
      {"map 4", 0.995, 4, {0.0, 0.0}},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FernMapFor(c.r), c.map);
    const FernPoint p = NextFernPoint(kFernStart, c.r);
    EXPECT_EQ(p.x, c.image_of_start.x);
    EXPECT_EQ(p.y, c.image_of_start.y);
  }
}

TEST(NextFernPoint, ExtremeRandomRealsPickTheFirstAndLastMap) {
  EXPECT_EQ(FernMapFor(0.0), 1);
  // 1 - 2^-32 is the largest value the source can give, and so the upper end of map 4.
  EXPECT_EQ(FernMapFor(1.0 - kStep), 4);
}

TEST(NextFernPoint, ThresholdsFallBetweenNeighbouringRandomReals) {
  // The largest random real not above each threshold picks the lower map, the next one the upper.
  const std::array<long double, 3> thresholds{0.85L, 0.92L, 0.99L};
  for (int i = 0; i < 3; ++i) {
    // 0.85 / 2^-32 is 3650722201.6, so 3650722201 steps still pick map 1 and 3650722202 pick map
    // 2. As no threshold is a whole number of steps, a tie cannot occur.
    const double below = std::floor(thresholds[i] / kStep) * kStep;
    SCOPED_TRACE(i);
    EXPECT_NE(static_cast<long double>(below), thresholds[i]);
    EXPECT_EQ(FernMapFor(below), i + 1);
    EXPECT_EQ(FernMapFor(below + kStep), i + 2);
  }
}

TEST(NextFernPoint, StemMapLandsOnTheStemLine) {
  for (FernPoint p : {FernPoint{-3.0, 10.0}, FernPoint{2.5, 0.5}, FernPoint{1e-9, 7.25}}) {
    const FernPoint q = NextFernPoint(p, 0.999);
    EXPECT_EQ(q.x, 0.0);
    // EXPECT_EQ takes -0.0 as equal to 0.0, so the sign needs its own check; multiplying -3.0 by
    // zero would give -0.0.
    EXPECT_FALSE(std::signbit(q.x));
    EXPECT_EQ(q.y, static_cast<double>(0.16L * p.y));
  }
}

// The orbit from seed 1, computed apart from this code by exact_model.py: exact rationals rounded
// to a 64-bit mantissa at every step (and to 53 bits when stored). Computed in doubles throughout,
// the orbit already differs at the third point.
TEST(FernOrbit, FollowsTheExtendedPrecisionModelToTheBit) {
  const FernPoint expected[] = {
      {0x1.ae147ae147ae1p-1, 0x1.a51eb851eb852p+0},  {0x0.0p+0, 0x1.0d844d013a92ap-2},
      {-0x1.841aac53b0814p-7, 0x1.d38bcdfefbf40p+0}, {0x1.06a4fca42aed1p-1, 0x1.c4cd0932aea8fp-1},
      {0x1.907d9acf3d843p-2, 0x1.311b60fad2d5bp+1},  {0x1.c525b403bb110p-3, 0x1.d571da3183958p+1},
      {0x1.5525e56245152p-6, 0x1.30e6026fb23e8p+2},  {0x0.0p+0, 0x1.864521d6a6b66p-1},
      {-0x1.18fe933e638d9p-5, 0x1.20b5436f6e155p+1}, {-0x1.0ae0ee31cfafap-3, 0x1.c4e43002c414ep+1},
      {-0x1.13214220280ebp-2, 0x1.28c49ab5ade73p+2}, {-0x1.bcc8364be689dp-2, 0x1.64d8bf063bd81p+2},
  };
  base::RandomReal source(1);
  FernPoint p = kFernStart;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    p = NextFernPoint(p, source.Next());
    EXPECT_EQ(p, expected[i]) << "point " << i + 1;
  }
  // Further along the orbit of one whole drawing.
  const struct {
    std::size_t number;
    FernPoint point;
  } later[] = {
      {10000, {-0x1.4bebbc1b096f7p-2, 0x1.3fbf00aab90a6p+2}},
      {100000, {-0x1.3f434b6d093cbp+1, 0x1.267f68a746011p+2}},
      {400000, {0x1.4291f103954ecp-1, 0x1.5436a1e6d9e43p+1}},
  };
  std::size_t done = std::size(expected);
  for (const auto& check : later) {
    // The same point and source run on from the twelve points above, so the checks must stay in
    // rising order of number.
    for (; done < check.number; ++done) p = NextFernPoint(p, source.Next());
    EXPECT_EQ(p, check.point) << "point " << check.number;
  }
}

TEST(FernOrbit, MapsArePickedInTheirShares) {
  base::RandomReal source(20261222);
  // Maps are numbered from 1, so slot 0 stays unused. The shares 0.85, 0.07, 0.07 and 0.01 of
  // 400000 give the expected counts, and each tolerance is about six standard deviations.
  std::array<int, 5> counts{};
  for (int i = 0; i < 400000; ++i) ++counts[FernMapFor(source.Next())];
  EXPECT_NEAR(counts[1], 340000, 1500);
  EXPECT_NEAR(counts[2], 28000, 1000);
  EXPECT_NEAR(counts[3], 28000, 1000);
  EXPECT_NEAR(counts[4], 4000, 400);
}

TEST(FernOrbit, EveryPointLiesWithinTheFernsBounds) {
  for (std::uint32_t seed : {0u, 1u, 5489u, 123456789u, 4294967295u}) {
    SCOPED_TRACE(seed);
    base::RandomReal source(seed);
    FernPoint p = kFernStart;
    for (int i = 0; i < 400000; ++i) {
      p = NextFernPoint(p, source.Next());
      // The drawing tests' pixel box at scale 55 follows from these limits.
      ASSERT_GE(p.x, -3.47);
      ASSERT_LE(p.x, 3.34);
      ASSERT_GE(p.y, 0.0);
      ASSERT_LE(p.y, 10.53);
    }
  }
}

}  // namespace
}  // namespace fern
