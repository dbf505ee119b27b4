#include "ifs/sample_locator.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "ifs/definition_file.hpp"
#include "ifs/definition_file_reader.hpp"

namespace ifs {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();

struct Located {
  bool inside;
  std::uint32_t column, row;
  friend bool operator==(const Located&, const Located&) = default;
  friend void PrintTo(const Located& l, std::ostream* os) {
    *os << (l.inside ? "sample " : "outside ") << l.column << ", " << l.row;
  }
};

// The x (or y) whose sample coordinate is exactly `edge` in extended arithmetic, rounded to a
// double, with its neighbours a few units in the last place either side.
void AddAround(std::vector<double>& values, long double exact) {
  double v = static_cast<double>(exact);
  for (int i = 0; i < 4; ++i) v = std::nextafter(v, -kInf);
  for (int i = 0; i < 9; ++i, v = std::nextafter(v, kInf)) values.push_back(v);
}

// Coordinates on and beside the edges of samples (the first, the middle, the last and the one
// beyond), at 2^31 samples out, at random inside and around the view, and values far out.
std::vector<double> CoordinatesFor(long double center, long double scale, long double half,
                                   std::uint32_t samples, std::mt19937& generator) {
  std::vector<double> values;
  const long double n = samples;
  const long double edges[] = {0, 1,     2,  half - 1, half,     half + 1,       n - 1,
                               n, n + 1, -1, 0x1p31L,  -0x1p31L, 0x1p31L + half, 0x1p40L};
  for (const long double edge : edges) AddAround(values, center + (edge - half) / scale);
  // For y, growing upward: the sample coordinate is half - (y - centre) * scale.
  for (const long double edge : edges) AddAround(values, center + (half - edge) / scale);
  std::uniform_real_distribution<long double> spread(-1.5L * half, 1.5L * half);
  for (int i = 0; i < 200; ++i)
    values.push_back(static_cast<double>(center + spread(generator) / scale));
  for (const double far : {0.0, -0.0, 1e-310, -1e-310, 1.0, -1.0, 1e300, -1e300, kMax, -kMax, kInf,
                           -kInf, std::numeric_limits<double>::quiet_NaN()}) {
    values.push_back(far);
  }
  return values;
}

// Every combination of the x and y values, located both ways; the number of points where a
// plain rounding down in doubles would have put the point elsewhere than View::Locate.
int ExpectSameAsView(const View& view, std::uint32_t seed) {
  std::mt19937 generator(seed);
  const SampleGrid& grid = view.Grid();
  const std::vector<double> xs = CoordinatesFor(view.CenterX(), view.Scale(), grid.Columns() / 2.0L,
                                                grid.Columns(), generator);
  const std::vector<double> ys =
      CoordinatesFor(view.CenterY(), view.Scale(), grid.Rows() / 2.0L, grid.Rows(), generator);
  // As a group writes them: x and y of each point in turn, here with a z after them.
  std::vector<double> coordinates;
  for (const double x : xs) {
    for (const double y : ys) coordinates.insert(coordinates.end(), {x, y, 1.0});
  }
  const std::size_t count = coordinates.size() / 3;
  std::vector<Located> expected(count), ours(count, Located{false, 0, 0});
  int doubles_would_differ = 0;
  const double scale = static_cast<double>(view.Scale());
  for (std::size_t i = 0; i < count; ++i) {
    const Point p{coordinates[3 * i], coordinates[3 * i + 1]};
    expected[i].inside = view.Locate(p, expected[i].column, expected[i].row);
    const double u =
        std::floor((p.x - static_cast<double>(view.CenterX())) * scale + grid.Columns() / 2.0);
    const double v =
        std::floor(grid.Rows() / 2.0 - (p.y - static_cast<double>(view.CenterY())) * scale);
    if (expected[i].inside && (u != expected[i].column || v != expected[i].row)) {
      ++doubles_would_differ;
    }
    if (!expected[i].inside) expected[i] = {false, 0, 0};
  }
  const SampleLocator locator(view);
  std::size_t last = 0;
  bool in_order = true;
  locator.Locate(coordinates.data(), 3, count,
                 [&](std::size_t i, std::uint32_t column, std::uint32_t row) {
                   in_order &= ours[i].inside == false && (i >= last);
                   last = i;
                   ours[i] = {true, column, row};
                 });
  EXPECT_TRUE(in_order);
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_EQ(ours[i], expected[i])
        << "point (" << coordinates[3 * i] << ", " << coordinates[3 * i + 1] << ")";
    if (ours[i] != expected[i]) break;
  }
  return doubles_would_differ;
}

const Entry kFern = [] {
  const std::string path = std::string(IFS_FIXTURES) + "/classic.ifs";
  return ParseDefinitionFile(ReadDefinitionFile(path), path).front();
}();

TEST(SampleLocator, PlacesEveryPointAsViewLocateDoesInDoublesWhereTheyServe) {
  ExtentSink extent;
  Chain chain(kFern, 1);
  chain.Plot(100'000, extent);
  const struct {
    const char* name;
    View view;
  } cases[] = {
      {"the fitted fern", View::Fitting(extent.Extent(), SampleGrid(1000, 1000, 1))},
      {"one sample", View::Fitting(extent.Extent(), SampleGrid(1, 1, 1))},
      {"supersampled, not square", View::Showing({-3, -1, 3.5, 11}, SampleGrid(7, 3, 8))},
      {"off centre, zoomed a millionfold",
       View::Showing({1000, -20, 1000.001, -19.999}, SampleGrid(640, 480, 1))},
      {"a region of 10^-300", View::Showing({0, 0, 1e-300, 1e-300}, SampleGrid(300, 200, 1))},
      {"the whole double range",
       View::Showing({-kMax, -kMax, kMax, kMax}, SampleGrid(500, 500, 2))},
  };
  int doubles_would_differ = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SampleLocator(c.view).Fast());
    doubles_would_differ += ExpectSameAsView(c.view, 1);
  }
  // The points beside the edges are where the guard band matters.
  EXPECT_GT(doubles_would_differ, 0);
}

// Scales beyond the doubles' range, and a centre whose double is off by many samples: every point
// takes the extended path, still View::Locate's answers.
TEST(SampleLocator, PlacesEveryPointAsViewLocateDoesWhereTheDoublesDoNotServe) {
  const struct {
    const char* name;
    View view;
  } cases[] = {
      {"a region of 10^-320", View::Showing({0, 0, 1e-320, 1e-320}, SampleGrid(300, 200, 1))},
      {"three doubles wide, the centre off by a sixth of them as a double",
       View::Showing({1, 1, 1 + 3 * 0x1p-52, 1 + 3 * 0x1p-52}, SampleGrid(1000, 1000, 1))},
      {"a scale below the normal doubles",
       View::Showing({-kMax, -kMax, kMax, kMax}, SampleGrid(1, 1, 1))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(SampleLocator(c.view).Fast());
    ExpectSameAsView(c.view, 2);
  }
}

}  // namespace
}  // namespace ifs
