#include "ifs/map_choice.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace ifs {
namespace {

constexpr double kStep = 0x1p-32;  // the distance between two random reals

TEST(MapChoice, FirstRunningSumThatReachesRLeftoverToTheLast) {
  // Running sums 0.25, 0.75, 0.875; what lies above 0.875 goes to the last map as well.
  const std::vector<long double> weights = {0.25L, 0.5L, 0.125L};
  const MapChoice choice(weights);
  const struct {
    double r;
    std::size_t map;
  } cases[] = {{0.0, 0}, {0.25, 0},  {0.25 + kStep, 1}, {0.75, 1},
               {0.8, 2}, {0.875, 2}, {0.9, 2},          {1 - kStep, 2}};
  for (const auto& c : cases) EXPECT_EQ(choice.For(c.r), c.map) << "r = " << c.r;
}

TEST(MapChoice, NegativeAndZeroWeightsShiftTheRunningSum) {
  // Running sums 0, 0.5, 0.25, 0.75, 1: the first map is taken only by r = 0 and the third by
  // none, because the second's sum already reached every r it could.
  const std::vector<long double> weights = {0, 0.5L, -0.25L, 0.5L, 0.25L};
  const MapChoice choice(weights);
  const struct {
    double r;
    std::size_t map;
  } cases[] = {{0.0, 0}, {kStep, 1}, {0.3, 1}, {0.5, 1}, {0.5 + kStep, 3}, {0.75, 3}, {0.9, 4}};
  for (const auto& c : cases) EXPECT_EQ(choice.For(c.r), c.map) << "r = " << c.r;
}

TEST(MapChoice, SumsInExtendedPrecision) {
  // 0.1 + 0.2 in extended arithmetic lies within 2^-60 of 0.3: the largest random real below
  // 0.3 (1288490188 * 2^-32) picks the second map and the next one the leftover third.
  const std::vector<long double> weights = {0.1L, 0.2L, 0.7L};
  const MapChoice choice(weights);
  EXPECT_EQ(choice.For(1288490188 * kStep), 1u);
  EXPECT_EQ(choice.For(1288490189 * kStep), 2u);
}

TEST(MapChoice, AnyNumberOfMapsAgreesWithAScanInFileOrder) {
  std::mt19937 generator(7);
  for (const std::size_t size : {1, 2, 9, 10, 256}) {
    // Weights around 3 / size, some negative, so that the sums rise and fall past 1.
    std::uniform_real_distribution<double> weight(-1.0 / size, 2.0 / size);
    std::vector<long double> weights(size);
    for (long double& w : weights) w = weight(generator);
    const MapChoice choice(weights);
    for (int i = 0; i < 20'000; ++i) {
      const double r = static_cast<double>(generator()) * kStep;
      std::size_t expected = weights.size() - 1;
      long double sum = 0;
      for (std::size_t m = 0; m < weights.size(); ++m) {
        sum += weights[m];
        if (r <= sum) {
          expected = m;
          break;
        }
      }
      ASSERT_EQ(choice.For(r), expected) << size << " maps, r = " << r;
    }
  }
}

}  // namespace
}  // namespace ifs
