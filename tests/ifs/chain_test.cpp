#include "ifs/chain.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ifs/definition_file.hpp"
#include "ifs/error.hpp"

namespace ifs {
namespace {

struct Recorder {
  std::vector<Point> points;
  std::vector<std::size_t> maps;
  void operator()(Point p, std::size_t map) {
    points.push_back(p);
    maps.push_back(map);
  }
};

Entry Parse(const char* text) {
  return ParseDefinitionFile(text, "t.ifs").front();
}

TEST(Chain, ExtendedArithmeticRoundedWhenStored) {
  // Coefficients whose extended values differ from their doubles, and a sum whose order matters.
  const Entry entry = Parse(
      "e {  0.1 0.7 -0.3 0.3 1e-17 0.9  0.4\n"
      "    -0.6 0.2  0.3 0.1 0.35 -0.1  0.6 }");
  const long double a[2][6] = {{0.1L, 0.7L, -0.3L, 0.3L, 1e-17L, 0.9L},
                               {-0.6L, 0.2L, 0.3L, 0.1L, 0.35L, -0.1L}};
  Chain chain(entry, 12345);
  Recorder recorder;
  chain.Plot(50, recorder);

  // The same walk worked out step by step: the map by comparing the generator's integer with
  // 0.4 * 2^32, the coordinates as (a x + b y) + e.
  std::mt19937 generator(12345);
  double x = 0, y = 0;
  bool differs = false;
  for (std::size_t step = 0; step < kUnplottedPoints + 50; ++step) {
    const std::uint32_t u = generator();
    const std::size_t m = u <= 1717986918u ? 0 : 1;  // 0.4 * 2^32 = 1717986918.4
    const long double lx = x, ly = y;
    const double next_x = static_cast<double>(a[m][0] * lx + a[m][1] * ly + a[m][4]);
    differs |= next_x !=
               static_cast<double>(static_cast<double>(a[m][0]) * x +
                                   static_cast<double>(a[m][1]) * y + static_cast<double>(a[m][4]));
    y = static_cast<double>(a[m][2] * lx + a[m][3] * ly + a[m][5]);
    x = next_x;
    if (step >= kUnplottedPoints) {
      const std::size_t i = step - kUnplottedPoints;
      ASSERT_EQ(recorder.maps[i], m) << "point " << i;
      ASSERT_EQ(recorder.points[i], (Point{x, y})) << "point " << i;
    }
  }
  EXPECT_TRUE(differs) << "the case does not tell extended arithmetic from double";
}

TEST(Chain, ThreeDimensionsProjectOntoXY) {
  // x' = 0.5 x + z, y' = 0.5 y + 1, z' = 0.5 z + 1: the chain settles on (4, 2, 2) exactly; read
  // column by column the matrix would put it elsewhere.
  const Entry entry = Parse("p (3D) { 0.5 0 1  0 0.5 0  0 0 0.5  0 1 1  1 }");
  Chain chain(entry, 1);
  Recorder recorder;
  chain.Plot(3, recorder);
  for (const Point& p : recorder.points) EXPECT_EQ(p, (Point{4, 2}));
}

TEST(Chain, InPiecesTheSamePointsAsAtOnce) {
  const Entry entry =
      Parse("e { 0.5 0 0 0.5 0 0 0.5  0.5 0 0 0.5 0.5 0 0.3  0.5 0 0 0.5 0 0.5 0.2 }");
  Chain whole(entry, 99), pieces(entry, 99);
  Recorder at_once, in_pieces;
  whole.Plot(1000, at_once);
  pieces.Plot(1, in_pieces);
  pieces.Plot(0, in_pieces);
  pieces.Plot(999, in_pieces);
  EXPECT_EQ(at_once.points, in_pieces.points);
}

std::string Divergence(const char* text, std::uint64_t points) {
  try {
    Chain chain(Parse(text), 1);
    Recorder recorder;
    chain.Plot(points, recorder);
  } catch (const Error& error) {
    return error.what();
  }
  return "no error";
}

TEST(Chain, PointsLeavingTheFiniteNumbersAreAnError) {
  // x' = 2 x + 1 gives 2^n - 1 after n steps: infinite at the 1024th, after the unplotted
  // ones; with 1e300 the third step overflows.
  EXPECT_EQ(Divergence("grow { 2 0 0 2 1 1 1 }", 2000),
            "the points of the entry 'grow' leave the finite numbers at step 1024: one of its "
            "maps expands");
  EXPECT_EQ(Divergence("boom { 1e300 0 0 1 1 0 1 }", 0),
            "the points of the entry 'boom' leave the finite numbers at step 3: one of its maps "
            "expands");
  EXPECT_EQ(Divergence("tame { 2 0 0 2 1 1 1e-9  0 0 0 0 0 0 1 }", 100000), "no error");
}

}  // namespace
}  // namespace ifs
