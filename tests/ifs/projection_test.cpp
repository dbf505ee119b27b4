/*
 * Checks the turning of points in space and their projection onto the plane. Turn is tested alone
 * first, with quarter turns that must be exact and then other angles; Show, which turns, applies
 * the perspective and drops points, follows. Its results are also compared bit for bit with
 * matrices multiplied out here in long double.
 */
#include "ifs/projection.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "ifs/error.hpp"

namespace ifs {
namespace {

Projection Turn(double rx, double ry, double rz) {
  return Projection(rx, ry, rz, std::nullopt);
}

TEST(Projection, QuarterTurnsAreExactAndInOrder) {
  struct Case {
    double rx, ry, rz;
    long double x, y, z;  // where (1, 2, 3) goes
  };
  // Quarter turns map (x, y, z) to (x, -z, y) about x, (z, y, -x) about y and (-y, x, z) about z.
  // -270 and 450 must both act as 90. The checks use EXPECT_EQ, so a cosine of 90 degrees computed
  // from rounded radians, which is tiny but not zero, would fail.
  const Case cases[] = {
      {0, 0, 0, 1, 2, 3},
      {90, 0, 0, 1, -3, 2},
      {0, 90, 0, 3, 2, -1},
      {0, 0, 90, -2, 1, 3},
      {180, 0, 0, 1, -2, -3},
      {-270, 0, 0, 1, -3, 2},
      {450, 0, 0, 1, -3, 2},
      {0, -90, 0, -3, 2, 1},
      // About x first, then y: (x, y, z) -> (x, -z, y) -> (y, -z, -x); the other way differs.
      {90, 90, 0, 2, -3, -1},
      {90, 0, 90, 3, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rx << " " << c.ry << " " << c.rz);
    const Projection::Turned t = Turn(c.rx, c.ry, c.rz).Turn(1, 2, 3);
    EXPECT_EQ(t.x, c.x);
    EXPECT_EQ(t.y, c.y);
    EXPECT_EQ(t.z, c.z);
  }
}

TEST(Projection, AnyAngle) {
  const Projection::Turned t = Turn(0, 0, 30).Turn(2, 0, 0);
  // EXPECT_NEAR compares as double, where neighbours of this size are over 1e-17 apart, so a
  // tolerance of 1e-18 asks for the same double.
  EXPECT_NEAR(t.x, std::sqrt(3.0L), 1e-18L);
  EXPECT_NEAR(t.y, 1.0L, 1e-18L);
  // Turns about one axis add up.
  const Projection::Turned a = Turn(0, 100, 0).Turn(0.3L, -0.7L, 1.1L);
  const Projection::Turned b = Turn(0, 40, 0).Turn(0.3L, -0.7L, 1.1L);
  const Projection::Turned c = Turn(0, 60, 0).Turn(b.x, b.y, b.z);
  EXPECT_NEAR(a.x, c.x, 1e-18L);
  EXPECT_NEAR(a.z, c.z, 1e-18L);
  EXPECT_EQ(a.y, -0.7L);
}

TEST(Projection, PerspectiveScalesAndDrops) {
  const Projection p(0, 0, 0, 3.0);
  Point shown;
  ASSERT_TRUE(p.Show(1, 2, 1, shown));  // k = 3 / (3 - 1)
  EXPECT_EQ(shown, (Point{1.5, 3}));
  ASSERT_TRUE(p.Show(1, 2, -3, shown));  // k = 1 / 2
  EXPECT_EQ(shown, (Point{0.5, 1}));
  // The nearest value below the distance 3 is still shown; at 3 the divisor 3 - z is zero, and
  // beyond it negative.
  EXPECT_TRUE(p.Show(1, 1, std::nextafter(3.0L, 0.0L), shown));
  EXPECT_FALSE(p.Show(1, 1, 3, shown));
  EXPECT_FALSE(p.Show(0, 0, 4, shown));
  // The turn comes first: about y by 90, z' = -x.
  const Projection q(0, 90, 0, 3.0);
  EXPECT_FALSE(q.Show(-3, 0, 0, shown));
  ASSERT_TRUE(q.Show(-1, 2, 5, shown));  // (5, 2, 1) from (0, 0, 3)
  EXPECT_EQ(shown, (Point{7.5, 3}));
  // Without perspective nothing is dropped.
  EXPECT_TRUE(Turn(0, 0, 0).Show(0, 0, 1e300L, shown));
}

TEST(Projection, ShowsInTheOrderWrittenDown) {
  // Angles below 45 degrees, whose sines and cosines are taken as they are.
  const long double to_radians = std::numbers::pi_v<long double> / 180.0L;
  const long double sx = std::sin(10 * to_radians), cx = std::cos(10 * to_radians);
  const long double sy = std::sin(20 * to_radians), cy = std::cos(20 * to_radians);
  const long double sz = std::sin(30 * to_radians), cz = std::cos(30 * to_radians);
  const long double rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
  const long double ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
  const long double rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
  // The rightmost factor acts first, so rz * (ry * rx) turns about x, then y, then z. The results
  // are compared exactly, and another grouping could round the last bits differently.
  long double yx[3][3], m[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      yx[i][j] = ry[i][0] * rx[0][j] + ry[i][1] * rx[1][j] + ry[i][2] * rx[2][j];
    }
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      m[i][j] = rz[i][0] * yx[0][j] + rz[i][1] * yx[1][j] + rz[i][2] * yx[2][j];
    }
  }
  const Projection projection(10, 20, 30, 5.0);
  std::mt19937 generator(9);
  // No point is longer than sqrt(12), about 3.46, and turning keeps the length, so z stays below
  // the distance 5 and none is dropped.
  std::uniform_real_distribution<double> coordinate(-2, 2);
  bool differs = false;
  for (int i = 0; i < 200; ++i) {
    const double x = coordinate(generator), y = coordinate(generator), z = coordinate(generator);
    const long double tx = m[0][0] * x + m[0][1] * y + m[0][2] * z;
    const long double ty = m[1][0] * x + m[1][1] * y + m[1][2] * z;
    const long double tz = m[2][0] * x + m[2][1] * y + m[2][2] * z;
    const long double k = 5 / (5 - tz);
    Point shown;
    ASSERT_TRUE(projection.Show(x, y, z, shown));
    EXPECT_EQ(shown, (Point{static_cast<double>(tx * k), static_cast<double>(ty * k)}));
    // The same in doubles throughout would not always give the same point.
    const double dk = 5 / (5 - static_cast<double>(tz));
    differs |= shown.x != static_cast<double>(tx) * dk;
  }
  // Without this the comparison could pass and prove little. It relies on a long double wider than
  // double; where they are the same, both ways give equal points and this check fails.
  EXPECT_TRUE(differs) << "the points do not tell extended arithmetic from double";
}

TEST(Projection, RefusesWhatCannotBeShown) {
  EXPECT_THROW(Projection(INFINITY, 0, 0, std::nullopt), Error);
  EXPECT_THROW(Projection(0, NAN, 0, std::nullopt), Error);
  EXPECT_THROW(Projection(0, 0, 0, 0.0), Error);
  EXPECT_THROW(Projection(0, 0, 0, -2.0), Error);
  EXPECT_THROW(Projection(0, 0, 0, INFINITY), Error);
}

}  // namespace
}  // namespace ifs
