#include "ifs/attractor_hull.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "ifs/chain.hpp"
#include "ifs/chosen_maps.hpp"
#include "ifs/definition_file.hpp"
#include "ifs/definition_file_reader.hpp"
#include "ifs/hull_extent.hpp"
#include "ifs/limits.hpp"
#include "ifs/view.hpp"

namespace ifs {
namespace {

Entry Parse(const std::string& text) {
  return ParseDefinitionFile(text, "t.ifs").front();
}

std::vector<Entry> Fixture(const std::string& name) {
  const std::string path = std::string(IFS_FIXTURES) + "/" + name;
  return ParseDefinitionFile(ReadDefinitionFile(path), path);
}

// Marks for up to kMaxMaps maps, as a span of bools wants them.
struct Marks {
  std::array<bool, kMaxMaps> marks{};
  std::size_t count;
  std::span<const bool> Span() const { return std::span(marks).first(count); }
};

Marks AllMaps(const Entry& entry) {
  Marks m{.count = entry.maps.size()};
  std::fill_n(m.marks.begin(), m.count, true);
  return m;
}

Marks ChosenBy(const Entry& entry) {
  std::vector<long double> weights;
  for (const AffineMap& map : entry.maps) weights.push_back(map.weight);
  Marks m{.count = entry.maps.size()};
  MarkChosenMaps(weights, std::span(m.marks).first(m.count));
  return m;
}

std::optional<AttractorHull> HullOf(const Entry& entry) {
  return FindAttractorHull(entry, AllMaps(entry).Span());
}

Region ExtentOf(const Entry& entry, const Projection& projection = {}) {
  const std::optional<AttractorHull> hull = HullOf(entry);
  if (!hull) ADD_FAILURE() << "no hull";
  const std::optional<Region> extent = hull ? ShownExtent(*hull, projection) : std::nullopt;
  if (!extent) ADD_FAILURE() << "no extent";
  return extent.value_or(Region{});
}

// The greatest u . p over `points`, and over their images under every map of `entry`.
long double Support(const std::vector<HullPoint>& points, const long double (&u)[3]) {
  long double best = -INFINITY;
  for (const HullPoint& p : points) best = std::max(best, u[0] * p.x + u[1] * p.y + u[2] * p.z);
  return best;
}

long double ImagesSupport(const Entry& entry, const std::vector<HullPoint>& points,
                          const long double (&u)[3]) {
  long double best = -INFINITY;
  for (const AffineMap& f : entry.maps) {
    // u . (L p + t) = (L^T u) . p + u . t
    long double v[3], offset = 0;
    for (int j = 0; j < 3; ++j) {
      v[j] = u[0] * f.linear[0][j] + u[1] * f.linear[1][j] + u[2] * f.linear[2][j];
      offset += u[j] * f.translation[j];
    }
    best = std::max(best, Support(points, v) + offset);
  }
  return best;
}

TEST(AttractorHull, FixtureEntriesHoldTheirChainsAndTheirImages) {
  std::vector<Entry> entries = Fixture("classic.ifs");
  entries.push_back(Fixture("pyramid.ifs")[0]);
  for (Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    const Marks chosen = ChosenBy(entry);
    const std::optional<AttractorHull> hull = FindAttractorHull(entry, chosen.Span());
    ASSERT_TRUE(hull);
    const Region extent = ShownExtent(*hull).value();
    const double size = std::max(extent.x_max - extent.x_min, extent.y_max - extent.y_min);
    EXPECT_LE(hull->error, kHullTolerance * size);

    // Every point that the chains draw lies inside.
    ExtentSink sink;
    for (const std::uint32_t seed : {1u, 77u, 4242u}) {
      Chain chain(entry, seed);
      chain.Plot(1'000'000, sink);
    }
    const Region points = sink.Extent();
    EXPECT_GE(points.x_min, extent.x_min - 1e-9 * size);
    EXPECT_GE(points.y_min, extent.y_min - 1e-9 * size);
    EXPECT_LE(points.x_max, extent.x_max + 1e-9 * size);
    EXPECT_LE(points.y_max, extent.y_max + 1e-9 * size);
    // The chains come near it from inside, within what a million points reach: the corner of a
    // map picked with chance p and scale r, as the pyramid's, to about N^(-log r / log p).
    EXPECT_LE(points.x_min - extent.x_min, 0.03 * size);
    EXPECT_LE(points.y_min - extent.y_min, 0.03 * size);
    EXPECT_LE(extent.x_max - points.x_max, 0.03 * size);
    EXPECT_LE(extent.y_max - points.y_max, 0.03 * size);

    // Closely, the hull is what the maps take it to: in every direction u the images of its
    // corners reach as far as the corners. The attractor's hull is the one such set, and one
    // that is moved by e in some direction is at most e / (1 - s) from it, s < 0.9 here.
    MapList kept(entry.dimensions);
    for (std::size_t i = 0; i < entry.maps.size(); ++i) {
      if (chosen.marks[i]) kept.push_back(entry.maps[i]);
    }
    entry.maps = kept;
    const bool three_d = entry.dimensions == Dimensions::k3D;
    const int directions = three_d ? 4000 : 3600;
    long double moved = 0;
    for (int i = 0; i < directions; ++i) {
      long double u[3];
      if (three_d) {  // a spiral over the sphere
        const long double z = 1 - (2 * i + 1.0L) / directions, r = std::sqrt(1 - z * z);
        const long double a = i * 2.39996322972865332L;
        u[0] = r * std::cos(a), u[1] = r * std::sin(a), u[2] = z;
      } else {
        const long double a = i * 2 * std::numbers::pi_v<long double> / directions;
        u[0] = std::cos(a), u[1] = std::sin(a), u[2] = 0;
      }
      moved = std::max(
          moved, std::fabs(Support(hull->corners, u) - ImagesSupport(entry, hull->corners, u)));
    }
    EXPECT_LE(moved, 1e-10L * size);
  }
}

TEST(AttractorHull, KnownPlaneAttractorsExactly) {
  struct Case {
    const char* name;
    const char* maps;
    std::vector<HullPoint> corners;
  };
  const Case cases[] = {
      {"square of four halves",
       "0.5 0 0 0.5 0 0 .25  0.5 0 0 0.5 0.5 0 .25  0.5 0 0 0.5 0 0.5 .25  0.5 0 0 0.5 0.5 0.5 .25",
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
      // Two quarters turned by 90 degrees either way: (1, 0) and (0, 1) are no map's fixed
      // point, only images of (0, 0).
      {"square with turned halves",
       "0.5 0 0 0.5 0 0 .25  0 -0.5 0.5 0 1 0 .25  0 0.5 -0.5 0 0 1 .25  0.5 0 0 0.5 0.5 0.5 .25",
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
      {"Sierpinski triangle",
       "0.5 0 0 0.5 0 0 .3  0.5 0 0 0.5 0.5 0 .3  0.5 0 0 0.5 0.25 0.5 .4",
       {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}}},
      {"diagonal segment", "0.5 0 0 0.5 0 0 .5  0.5 0 0 0.5 0.5 0.5 .5", {{0, 0, 0}, {1, 1, 0}}},
      {"segment of flattening maps",
       "0.5 0.25 0 0 0 0 .5  0.5 0.25 0 0 0.5 0 .5",
       {{0, 0, 0}, {1, 0, 0}}},
      {"point", "0 0 0 0 0.25 -0.75 1", {{0.25, -0.75, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Entry entry = Parse(std::string("e {") + c.maps + "}");
    const std::optional<AttractorHull> hull = HullOf(entry);
    ASSERT_TRUE(hull);
    EXPECT_EQ(hull->corners, c.corners);
    EXPECT_LE(hull->error, 1e-15L);
    double x_min = 1e9, y_min = 1e9, x_max = -1e9, y_max = -1e9;
    for (const HullPoint& p : c.corners) {
      x_min = std::min<double>(x_min, p.x), x_max = std::max<double>(x_max, p.x);
      y_min = std::min<double>(y_min, p.y), y_max = std::max<double>(y_max, p.y);
    }
    EXPECT_EQ(ShownExtent(*hull), (Region{x_min, y_min, x_max, y_max}));
    // A turn is for 3D entries alone.
    EXPECT_EQ(ShownExtent(*hull, Projection(90, 45, 0, 2.0)), ShownExtent(*hull));
  }
}

// The square [0, 1] x {0} x [0, 1] in the x-z plane, of four halves.
constexpr const char* kFlatSquare =
    "flat (3D) {"
    "  0.5 0 0 0 0.5 0 0 0 0.5  0   0 0    .25   0.5 0 0 0 0.5 0 0 0 0.5  0.5 0 0    .25"
    "  0.5 0 0 0 0.5 0 0 0 0.5  0   0 0.5  .25   0.5 0 0 0 0.5 0 0 0 0.5  0.5 0 0.5  .25 }";

// The cube [0, 1]^3 of eight halves: most images of its corners land on its faces and edges.
std::string Cube() {
  std::string text = "cube (3D) {";
  for (const char* t : {"0 0 0", "0.5 0 0", "0 0.5 0", "0.5 0.5 0", "0 0 0.5", "0.5 0 0.5",
                        "0 0.5 0.5", "0.5 0.5 0.5"}) {
    text += std::string(" 0.5 0 0 0 0.5 0 0 0 0.5 ") + t + " .125";
  }
  return text + " }";
}

TEST(AttractorHull, KnownSpaceAttractorsExactly) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<HullPoint> corners;  // in any order
  };
  const Case cases[] = {
      {"cube",
       Cube(),
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}},
      {"flat square", kFlatSquare, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}},
      {"segment",
       "s (3D) { 0.5 0 0 0 0.5 0 0 0 0.5 0 0 0 .5  0.5 0 0 0 0.5 0 0 0 0.5 0.5 0.5 0.5 .5 }",
       {{0, 0, 0}, {1, 1, 1}}},
      {"point", "p (3D) { 0 0 0 0 0 0 0 0 0 0.5 -2 0.25 1 }", {{0.5, -2, 0.25}}},
  };
  const auto order = [](const HullPoint& a, const HullPoint& b) {
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<AttractorHull> hull = HullOf(Parse(c.text));
    ASSERT_TRUE(hull);
    std::vector<HullPoint> corners = hull->corners, expected = c.corners;
    std::ranges::sort(corners, order);
    std::ranges::sort(expected, order);
    EXPECT_EQ(corners, expected);
  }
}

TEST(AttractorHull, FlatSquareSeenEdgeOnAndFaceOn) {
  const Entry entry = Parse(kFlatSquare);
  struct Case {
    double rx, ry, rz;
    Region extent;
  };
  // Turned about x by 90, y' = -z and z' = y; then about y by 90, x' = z'; about z, x' = -y'.
  const Case cases[] = {
      {0, 0, 0, {0, 0, 1, 0}},    {90, 0, 0, {0, -1, 1, 0}},  {-90, 0, 0, {0, 0, 1, 1}},
      {0, 90, 0, {0, 0, 1, 0}},   {90, 90, 0, {0, -1, 0, 0}}, {90, 0, 90, {0, 0, 1, 1}},
      {450, 0, 0, {0, -1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rx << " " << c.ry << " " << c.rz);
    EXPECT_EQ(ExtentOf(entry, Projection(c.rx, c.ry, c.rz, std::nullopt)), c.extent);
  }
  const Region tilted = ExtentOf(entry, Projection(45, 0, 0, std::nullopt));
  EXPECT_EQ(tilted.x_min, 0);
  EXPECT_EQ(tilted.x_max, 1);
  EXPECT_NEAR(tilted.y_min, -0.70710678118654752, 4e-16);  // within two units of the last place
  EXPECT_EQ(tilted.y_max, 0);
}

TEST(AttractorHull, CubeInPerspective) {
  const Entry cube = Parse(Cube());
  // From (0, 0, 3) the face z = 1 is seen 3 / 2 the size: x' = x 3 / (3 - z).
  EXPECT_EQ(ExtentOf(cube, Projection(0, 0, 0, 3.0)), (Region{0, 0, 1.5, 1.5}));
  // Turned about x, (x, y, z) -> (x, -z, y): the near side is now y = 1.
  EXPECT_EQ(ExtentOf(cube, Projection(90, 0, 0, 3.0)), (Region{0, -1.5, 1.5, 0}));
  // Turned 45 degrees about y, x' = h (x + z) and z' = h (z - x) with h = sqrt(1/2): the widest
  // is (1, y, 1) at x' = 2h, z' = 0, wider than the nearest, (0, y, 1) at x' = z' = h, which is
  // the tallest, scaled by 2 / (2 - h).
  const Region turned = ExtentOf(cube, Projection(0, 45, 0, 2.0));
  const double h = 0.70710678118654752440;
  EXPECT_NEAR(turned.x_max, 2 * h, 1e-15);
  EXPECT_EQ(turned.x_min, 0);
  EXPECT_NEAR(turned.y_max, 2 / (2 - h), 1e-15);
  EXPECT_EQ(turned.y_min, 0);

  // A viewer on the hull's near face or inside it: no bound to give.
  const std::optional<AttractorHull> hull = HullOf(cube);
  ASSERT_TRUE(hull);
  EXPECT_FALSE(ShownExtent(*hull, Projection(0, 0, 0, 1.0)));
  EXPECT_FALSE(ShownExtent(*hull, Projection(0, 0, 0, 0.5)));
  EXPECT_TRUE(ShownExtent(*hull, Projection(0, 0, 0, 1.01)));
}

TEST(AttractorHull, MapsThatMayNotContractAreLeftToMeasuring) {
  const char* const cases[] = {
      "e { 0 -1 1 0 0 0 1 }",  // a quarter turn about the origin, its fixed point
      "e { 0 -1 1 0 0 0 .5  0.5 0 0 0.5 1 0 .5 }",
      "e { 1.5 0 0 1.5 1 0 1 }",
      "e { 0.5 0 0 0.5 0 0 .9  1.5 0 0 0.5 0 0 .1 }",
      "e { 1 0 0 1 0 0 1 }",
      "e (3D) { 0.5 0 0 0 0.5 0 0 0 1.5 0 0 1 1 }",
      "e { 0.5 0 0 0.5 1e308 0 1 }",  // an attractor past the largest double
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(HullOf(Parse(text)));
  }
}

TEST(AttractorHull, MapsNeverChosenAreLeftOut) {
  // The square's four maps, a half towards (20, 20) and a map that expands.
  const Entry entry = Parse(
      "e { 0.5 0 0 0.5 0 0 .25  0.5 0 0 0.5 0.5 0 .25  0.5 0 0 0.5 0 0.5 .25"
      "    0.5 0 0 0.5 0.5 0.5 .25  0.5 0 0 0.5 10 10 0  2 0 0 2 0 0 0 }");
  const auto extent = [&](std::array<bool, 6> marks) -> std::optional<Region> {
    const std::optional<AttractorHull> hull = FindAttractorHull(entry, marks);
    if (!hull) return std::nullopt;
    return ShownExtent(*hull);
  };
  EXPECT_EQ(extent({true, true, true, true, false, false}), (Region{0, 0, 1, 1}));
  EXPECT_EQ(extent({true, true, true, true, true, false}), (Region{0, 0, 20, 20}));
  EXPECT_EQ(extent({false, true, true, false, true, false}).value().x_max, 20);
  EXPECT_FALSE(extent({true, true, true, true, false, true}));
  EXPECT_FALSE(extent({false, false, false, false, false, false}));
  // The weights leave both out, as the chain does.
  EXPECT_EQ(FindAttractorHull(entry, ChosenBy(entry).Span()).value().corners.size(), 4u);
}

}  // namespace
}  // namespace ifs
