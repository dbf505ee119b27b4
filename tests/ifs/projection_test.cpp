#include "ifs/projection.hpp"

#include <gtest/gtest.h>

#include <cmath>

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

TEST(Projection, RoundsWhatItShows) {
  const Projection p(0, 0, 0, 3.0);
  Projection::Extended e;
  ASSERT_TRUE(p.ShowExtended(1, 0, 2, e));  // x' = 3 exactly; 1 / 3 from z = 0.5 below
  Point shown;
  ASSERT_TRUE(p.Show(1, 1, 0.5L, shown));
  EXPECT_EQ(shown.x, static_cast<double>(3.0L / 2.5L));
  EXPECT_NE(static_cast<long double>(shown.x), 3.0L / 2.5L);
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
