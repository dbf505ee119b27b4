#include "ifs/chosen_maps.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace ifs {
namespace {

TEST(ChosenMaps, AsTheRunningSumPicks) {
  struct Case {
    std::vector<long double> weights;
    std::vector<bool> chosen;
  };
  const Case cases[] = {
      {{0.25L, 0.25L, 0.5L}, {true, true, true}},
      {{0.4L, 0.15L, 0.45L, 0}, {true, true, true, false}},  // the sum reaches 1: none is left
      {{0.5L, 0, 0.5L}, {true, false, true}},
      {{0.5L, 0.25L, 0}, {true, true, true}},      // what is short of 1 goes to the last
      {{0, 1}, {true, true}},                      // the real 0 reaches the running sum 0
      {{0.5L, -0.2L, 0.7L}, {true, false, true}},  // 0.3 is below the 0.5 reached before
      {{1, 0.5L, 0.5L}, {true, false, false}},
      {{0x1p-33L, 1}, {true, true}},  // only the real 0 picks the first
      {{1 - 0x1p-33L, 0}, {true, false}},
      {{1 - 0x1p-31L, 0}, {true, true}},  // the last real 1 - 2^-32 is past the sum
  };
  for (const Case& c : cases) {
    std::array<bool, 8> marks{};
    MarkChosenMaps(c.weights, std::span(marks).first(c.weights.size()));
    EXPECT_EQ(std::vector<bool>(marks.begin(), marks.begin() + c.weights.size()), c.chosen)
        << "case " << (&c - cases);
  }
}

}  // namespace
}  // namespace ifs
