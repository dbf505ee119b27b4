#include "ifs/cut_points.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "ifs/map_choice.hpp"

namespace ifs {
namespace {

constexpr std::uint32_t kNever = std::numeric_limits<std::uint32_t>::max();

// The running sums 1/4 less one unit in the last place, 1/4 plus one, exactly 1/2, 3/4 less one
// and exactly 1 - 2^-32, the largest random real: cuts just below, just above and on the outputs
// 2^30, 2^31 and 3 * 2^30, and a last map that no output reaches, the weights adding up to more
// than 1.
const std::vector<long double> kAtTheCuts = {0.25L - 0x1p-66L,
                                             3 * 0x1p-66L,
                                             0.25L - 0x1p-65L,
                                             0.25L - 0x1p-64L,
                                             0.25L - 0x1p-32L + 0x1p-64L,
                                             0.1L};

// A first map whose sum is below zero, maps whose sum stays at or below an earlier one, and 0.7
// in all, the last map taking what the others leave short of 1.
const std::vector<long double> kZeroAndNegative = {-0.1L, 0.3L, 0, 0.2L, -0.3L, 0.4L, 0, 0.2L};

// Random weights, some of no weight, a few negative, some so light that several cut one output,
// adding up to less than 1 (some 0.4 beyond the `start`).
std::vector<long double> ManyWeights(std::size_t maps, std::vector<long double> start = {}) {
  std::mt19937 generator(4096);
  std::uniform_real_distribution<double> share(0, 0.8 / static_cast<double>(maps));
  std::vector<long double> weights = std::move(start);
  while (weights.size() < maps) {
    switch (generator() % 16) {
      case 0:
        weights.push_back(0);
        break;
      case 1:
        weights.push_back(-share(generator) / 4);
        break;
      case 2:
        weights.push_back(share(generator) * 1e-12L);
        break;
      default:
        weights.push_back(share(generator));
    }
  }
  return weights;
}

// For every one of the 2^32 outputs, the map of the cut points (a run of outputs at a time, as a
// chain group takes them) against MapChoice's for the random real, on every processor (some four
// minutes of one processor for the four tables below); the number of outputs where they differ,
// and the first of them.
struct Mismatches {
  std::uint64_t count = 0;
  std::uint64_t first = ~std::uint64_t{0};
};
Mismatches CompareEveryOutput(const std::vector<long double>& weights) {
  const MapChoice choice(weights);
  const CutPoints cuts(weights);
  const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
  std::vector<Mismatches> found(threads);
  std::vector<std::thread> running;
  constexpr std::uint64_t kAll = std::uint64_t{1} << 32;
  constexpr std::size_t kRun = 4096;
  for (unsigned t = 0; t < threads; ++t) {
    running.emplace_back([&, t] {
      const std::uint64_t begin = kAll * t / threads, end = kAll * (t + 1) / threads;
      std::vector<std::uint32_t> outputs(kRun), maps(kRun);
      for (std::uint64_t run = begin; run < end; run += kRun) {
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kRun, end - run));
        for (std::size_t i = 0; i < count; ++i) outputs[i] = static_cast<std::uint32_t>(run + i);
        cuts.ForAll(outputs.data(), maps.data(), count);
        for (std::size_t i = 0; i < count; ++i) {
          if (maps[i] != choice.For(static_cast<double>(outputs[i]) * 0x1p-32)) {
            if (found[t].count++ == 0) found[t].first = run + i;
          }
        }
      }
    });
  }
  for (std::thread& thread : running) thread.join();
  Mismatches all;
  for (const Mismatches& m : found) {
    all.count += m.count;
    all.first = std::min(all.first, m.first);
  }
  return all;
}

// The maps that some output picks, as told by the cut points, checked against a count of the
// outputs that pick each: they must add up to all of them.
std::vector<std::size_t> Chosen(const CutPoints& cuts) {
  std::vector<std::size_t> chosen;
  std::uint64_t outputs = 0;
  for (std::size_t m = 0; m < cuts.Maps(); ++m) {
    if (cuts.CanChoose(m)) chosen.push_back(m);
    outputs += cuts.OutputsOf(m);
  }
  EXPECT_EQ(outputs, std::uint64_t{1} << 32);
  return chosen;
}

TEST(CutPoints, AgreeWithMapChoiceForEveryOutput) {
  const struct {
    const char* name;
    std::vector<long double> weights;
  } cases[] = {
      {"the fern's", {0.85L, 0.07L, 0.07L, 0.01L}},
      {"sums within a unit in the last place of a cut, more than 1 in all", kAtTheCuts},
      {"one map", {1}},
      // Sums a unit below and above 1/4 and exactly 1/2 first; then zero and negative weights,
      // less than 1 in all.
      {"4096 maps", ManyWeights(4096, {0.25L - 0x1p-66L, 3 * 0x1p-66L, 0.25L - 0x1p-65L})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Mismatches mismatches = CompareEveryOutput(c.weights);
    EXPECT_EQ(mismatches.count, 0u) << "first at output " << mismatches.first;
  }
}

TEST(CutPoints, LimitsAreTheLargestOutputsAtOrBelowEachSum) {
  const CutPoints at_the_cuts(kAtTheCuts);
  EXPECT_EQ(at_the_cuts.First(), 0u);
  EXPECT_EQ(std::vector<std::uint32_t>(at_the_cuts.Limits().begin(), at_the_cuts.Limits().end()),
            (std::vector<std::uint32_t>{(1u << 30) - 1, 1u << 30, 1u << 31, 3u * (1u << 30) - 1,
                                        kNever}));
  // The last map: only what the weights leave short of 1 - 2^-32, nothing.
  EXPECT_EQ(Chosen(at_the_cuts), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(at_the_cuts.OutputsOf(1), 1u);  // the output 2^30 alone

  // -0.1, 0.2, 0.2, 0.4, 0.1, 0.5, 0.5: the first map is below every real, the third and fifth
  // add nothing to the maximum before them, nor does the seventh.
  const CutPoints zero_and_negative(kZeroAndNegative);
  EXPECT_EQ(zero_and_negative.First(), 1u);
  EXPECT_EQ(Chosen(zero_and_negative), (std::vector<std::size_t>{1, 3, 5, 7}));

  const CutPoints over_one(std::vector<long double>{0.6L, 0.7L, 0.2L});
  EXPECT_EQ(Chosen(over_one), (std::vector<std::size_t>{0, 1}));
  const CutPoints one_map(std::vector<long double>{0.25L});
  EXPECT_EQ(one_map.Limits().size(), 0u);
  EXPECT_EQ(one_map.For(kNever), 0u);
}

// Sums beyond the extended range and NaN weights, which no definition file gives, and the
// numbers of maps on either side of where each side changes its method: the same picks as
// MapChoice's for outputs spread over the whole range and its ends.
TEST(CutPoints, AgreeWithMapChoiceOnOutputsSpreadOverTheRange) {
  constexpr long double kHuge = std::numeric_limits<long double>::max();
  constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
  std::vector<long double> twelve(12, 0.1L);
  twelve[0] = kNaN;
  const std::vector<long double> cases[] = {
      {kHuge, kHuge, -kHuge, 0.5L},
      {-kHuge, -kHuge, 0.5L, 0.5L},
      {kNaN, 0.5L, 0.5L},
      {0.3L, kNaN, 0.4L, 0.3L},
      twelve,
      kZeroAndNegative,
      ManyWeights(9),
      ManyWeights(10),
      ManyWeights(20'000),
  };
  std::mt19937 generator(7);
  std::vector<std::uint32_t> outputs = {0, 1, kNever - 1, kNever};
  for (int i = 0; i < 100'000; ++i) outputs.push_back(generator());
  for (const std::vector<long double>& weights : cases) {
    SCOPED_TRACE(weights.size());
    const MapChoice choice(weights);
    const CutPoints cuts(weights);
    std::vector<std::uint32_t> maps(outputs.size());
    cuts.ForAll(outputs.data(), maps.data(), outputs.size());
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      const std::size_t expected = choice.For(static_cast<double>(outputs[i]) * 0x1p-32);
      ASSERT_EQ(cuts.For(outputs[i]), expected) << "output " << outputs[i];
      ASSERT_EQ(maps[i], expected) << "output " << outputs[i];
    }
  }
}

}  // namespace
}  // namespace ifs
