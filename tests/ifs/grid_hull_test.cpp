#include "ifs/grid_hull.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace ifs {
namespace {

TEST(PlaneHull, CornersOnlyCounterclockwiseFromTheLeast) {
  // A 5 x 5 lattice, shuffled: the points on the edges are left out.
  std::vector<GridPoint2> points;
  for (int x = 0; x < 5; ++x) {
    for (int y = 0; y < 5; ++y) points.push_back({x, y});
  }
  std::shuffle(points.begin(), points.end(), std::mt19937(7));
  std::vector<GridPoint2> corners;
  for (const std::size_t i : PlaneHull(points)) corners.push_back(points[i]);
  EXPECT_EQ(corners, (std::vector<GridPoint2>{{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
}

TEST(PlaneHull, DegenerateSets) {
  const GridPoint2 same[] = {{3, 3}, {3, 3}, {3, 3}};
  EXPECT_EQ(PlaneHull(same), (std::vector<std::size_t>{0}));
  const GridPoint2 line[] = {{2, 2}, {0, 0}, {3, 3}, {1, 1}, {3, 3}};
  EXPECT_EQ(PlaneHull(line), (std::vector<std::size_t>{1, 2}));
  // At the bound, where the products take 124 bits.
  constexpr std::int64_t b = kPlaneGridBound;
  const GridPoint2 wide[] = {{-b, -b}, {b, -b}, {b, b}, {-b, b}, {b - 1, b - 1}, {0, b}};
  EXPECT_EQ(PlaneHull(wide), (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(PlaneHull, InsideOrOn) {
  const GridPoint2 square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  struct Case {
    GridPoint2 q;
    bool inside;
  };
  const Case cases[] = {
      {{0, 0}, true},  {{2, 0}, true},   {{4, 2}, true},   {{2, 2}, true},  {{1, 3}, true},
      {{0, 3}, true},  {{5, 2}, false},  {{2, -1}, false}, {{6, 0}, false}, {{0, 5}, false},
      {{5, 5}, false}, {{-1, 0}, false},  // on the lines of edges and of a diagonal, past them
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InsideOrOn(square, c.q), c.inside) << c.q.x << ", " << c.q.y;
  }
  const GridPoint2 segment[] = {{0, 0}, {4, 2}};
  EXPECT_TRUE(InsideOrOn(segment, {2, 1}));
  EXPECT_FALSE(InsideOrOn(segment, {6, 3}));
  EXPECT_FALSE(InsideOrOn(segment, {2, 2}));
  const GridPoint2 point[] = {{1, 1}};
  EXPECT_TRUE(InsideOrOn(point, {1, 1}));
  EXPECT_FALSE(InsideOrOn(point, {1, 2}));
}

std::vector<std::size_t> CornersOf(const std::vector<GridPoint3>& points) {
  SpaceHull hull;
  for (std::size_t i = 0; i < points.size(); ++i) hull.Insert(points[i], i);
  return hull.Corners();
}

std::vector<GridPoint3> PointsAt(const std::vector<GridPoint3>& points,
                                 const std::vector<std::size_t>& ids) {
  std::vector<GridPoint3> at;
  for (const std::size_t i : ids) at.push_back(points[i]);
  const auto order = [](const GridPoint3& a, const GridPoint3& b) {
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
  };
  std::ranges::sort(at, order);
  return at;
}

TEST(SpaceHull, LatticeCubeHasItsEightCorners) {
  // Every face, edge and inner point of a 4 x 4 x 4 lattice, in several orders: coplanar faces
  // and points on edges at every step.
  std::vector<GridPoint3> points;
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 4; ++y) {
      for (int z = 0; z < 4; ++z) points.push_back({x, y, z});
    }
  }
  const std::vector<GridPoint3> corners = {{0, 0, 0}, {0, 0, 3}, {0, 3, 0}, {0, 3, 3},
                                           {3, 0, 0}, {3, 0, 3}, {3, 3, 0}, {3, 3, 3}};
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    std::shuffle(points.begin(), points.end(), std::mt19937(seed));
    EXPECT_EQ(PointsAt(points, CornersOf(points)), corners) << "seed " << seed;
  }
}

TEST(SpaceHull, PointSegmentPlaneThenSpace) {
  SpaceHull hull;
  EXPECT_TRUE(hull.Insert({1, 1, 1}, 0));
  EXPECT_FALSE(hull.Insert({1, 1, 1}, 1));
  EXPECT_EQ(hull.Corners(), (std::vector<std::size_t>{0}));
  EXPECT_TRUE(hull.Insert({3, 3, 3}, 2));
  EXPECT_FALSE(hull.Insert({2, 2, 2}, 3));
  EXPECT_TRUE(hull.Insert({-1, -1, -1}, 4));
  EXPECT_EQ(hull.Corners(), (std::vector<std::size_t>{2, 4}));
  // The plane z = x, as a square of corners (-1, -1, -1) ... (3, 3, 3) and (3, -1, 3).
  EXPECT_TRUE(hull.Insert({3, -1, 3}, 5));
  EXPECT_TRUE(hull.Insert({-1, 3, -1}, 6));
  EXPECT_FALSE(hull.Insert({1, 0, 1}, 7));
  EXPECT_FALSE(hull.Insert({3, 1, 3}, 8));
  EXPECT_EQ(hull.Corners(), (std::vector<std::size_t>{2, 4, 5, 6}));
  // Off the plane: a pyramid, and the square's corners stay.
  EXPECT_TRUE(hull.Insert({1, 1, 5}, 9));
  EXPECT_FALSE(hull.Insert({1, 1, 2}, 10));
  EXPECT_EQ(hull.Corners(), (std::vector<std::size_t>{2, 4, 5, 6, 9}));
  // A point that swallows the apex.
  EXPECT_TRUE(hull.Insert({1, 1, 9}, 11));
  EXPECT_EQ(hull.Corners(), (std::vector<std::size_t>{2, 4, 5, 6, 11}));
}

// A point in general position is a corner when some plane through it and two others has every
// other point strictly on one side.
std::vector<std::size_t> BruteCorners(const std::vector<GridPoint3>& p) {
  const auto side = [&](std::size_t i, std::size_t j, std::size_t k, std::size_t l) {
    const Int128 ax = p[j].x - p[i].x, ay = p[j].y - p[i].y, az = p[j].z - p[i].z;
    const Int128 bx = p[k].x - p[i].x, by = p[k].y - p[i].y, bz = p[k].z - p[i].z;
    const Int128 cx = p[l].x - p[i].x, cy = p[l].y - p[i].y, cz = p[l].z - p[i].z;
    const Int128 d = ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
    return (d > 0) - (d < 0);
  };
  std::vector<bool> corner(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    for (std::size_t j = i + 1; j < p.size(); ++j) {
      for (std::size_t k = j + 1; k < p.size(); ++k) {
        int sign = 0;
        bool one_side = true;
        for (std::size_t l = 0; l < p.size() && one_side; ++l) {
          if (l == i || l == j || l == k) continue;
          const int s = side(i, j, k, l);
          if (sign == 0) sign = s;
          one_side = s != 0 && s == sign;
        }
        if (one_side) corner[i] = corner[j] = corner[k] = true;
      }
    }
  }
  std::vector<std::size_t> ids;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (corner[i]) ids.push_back(i);
  }
  return ids;
}

TEST(SpaceHull, RandomPointsAsByBruteForce) {
  std::mt19937 generator(11);
  std::uniform_int_distribution<std::int64_t> coordinate(-1000, 1000);
  for (int round = 0; round < 20; ++round) {
    std::vector<GridPoint3> points(40);
    for (GridPoint3& p : points)
      p = {coordinate(generator), coordinate(generator), coordinate(generator)};
    EXPECT_EQ(CornersOf(points), BruteCorners(points)) << "round " << round;
  }
}

TEST(SpaceHull, FlatConeAtTheBound) {
  // Points of the plane x + y + z = 0 with coordinates near 2^40, and an apex one unit off it:
  // the cone's sides are so nearly flat that doubles cannot tell on which side of them a point
  // of the plane lies, and the exact signs decide. The corners are the apex and the plane's.
  std::mt19937 generator(3);
  std::uniform_int_distribution<std::int64_t> coordinate(-(kSpaceGridBound / 3),
                                                         kSpaceGridBound / 3);
  for (int round = 0; round < 10; ++round) {
    std::vector<GridPoint3> points;
    std::vector<GridPoint2> flat;
    for (int i = 0; i < 40; ++i) {
      const std::int64_t x = coordinate(generator), y = coordinate(generator);
      points.push_back({x, y, -x - y});
      flat.push_back({x, y});
    }
    points.insert(points.begin() + 3, {1, 0, 0});  // the apex, once three are in
    std::vector<std::size_t> expected = {3};
    for (const std::size_t i : PlaneHull(flat)) expected.push_back(i < 3 ? i : i + 1);
    std::ranges::sort(expected);
    EXPECT_EQ(CornersOf(points), expected) << "round " << round;
  }
}

TEST(SpaceHull, AtTheBound) {
  constexpr std::int64_t b = kSpaceGridBound;
  std::vector<GridPoint3> points = {{-b, -b, -b},          {b, -b, -b}, {-b, b, -b}, {b, b, -b},
                                    {-b, -b, b},           {b, -b, b},  {-b, b, b},  {b, b, b},
                                    {b - 1, b - 1, b - 1}, {0, 0, b},   {b, 0, 1}};
  EXPECT_EQ(CornersOf(points), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
}  // namespace ifs
