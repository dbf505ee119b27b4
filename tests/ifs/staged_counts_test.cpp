// A thread's hits kept apart from the picture (a byte a sample, 32-bit colour sums a pixel) and
// added to it later: the carries at 256 and at 2^24 hits, the counts that stop at their largest
// value, the bands of rows added in any order, against the picture's own Hit.

#include "ifs/staged_counts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "ifs/density_picture.hpp"
#include "ifs/palette.hpp"
#include "ifs/staged_colors.hpp"

namespace ifs {
namespace {

constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

std::vector<std::uint32_t> CountsOf(const DensityPicture& picture) {
  return {picture.Counts().begin(), picture.Counts().end()};
}

void AddAllLeft(DensityPicture& picture, const std::vector<const StagedCounts*>& staged) {
  std::vector<std::span<const std::uint8_t>> parts;
  for (const StagedCounts* counts : staged) parts.push_back(counts->Left());
  picture.AddHitsOfSamples(parts, 0, picture.Grid().Height());
}

TEST(StagedCounts, CarriesEachSamples256thHitAndLeavesTheRestToBeAdded) {
  DensityPicture picture(SampleGrid(3, 2, 1));
  StagedCounts staged(picture, false);
  // Samples 0 to 5 hit 1000, 256, 255, 0, 1 and 513 times, by every way of counting.
  const std::uint32_t hits[] = {1000, 256, 255, 0, 1, 513};
  for (std::uint32_t n = 0; n < 1000; ++n) staged.Hit(0, 0);
  for (std::uint32_t n = 0; n < 256; ++n) staged.Count(1);
  std::vector<std::uint32_t> samples(255, 2);
  samples.push_back(4);
  staged.CountAll(samples.data(), samples.size());
  for (std::uint32_t n = 0; n < 513; ++n) staged.Hit(2, 1);
  // What was carried: 256 for every full byte.
  EXPECT_EQ(CountsOf(picture), (std::vector<std::uint32_t>{768, 256, 0, 0, 0, 512}));
  AddAllLeft(picture, {&staged});
  EXPECT_EQ(CountsOf(picture), std::vector<std::uint32_t>(std::begin(hits), std::end(hits)));
}

TEST(StagedCounts, PartsAddedInBandsOfRowsInAnyOrderGiveTheirSum) {
  // 5 x 7 pixels of 2 x 2 samples, three threads' parts.
  const SampleGrid grid(5, 7, 2);
  DensityPicture staged_picture(grid), direct(grid);
  std::vector<StagedCounts> parts;
  for (int t = 0; t < 3; ++t) parts.emplace_back(staged_picture, false);
  std::uint32_t state = 7;
  for (int n = 0; n < 20000; ++n) {
    state = state * 1664525u + 1013904223u;
    const std::uint32_t column = (state >> 8) % grid.Columns(), row = (state >> 20) % grid.Rows();
    // Hits bunched on the first sample, so that some carry.
    const bool bunched = state % 3 == 0;
    parts[n % 3].Hit(bunched ? 0 : column, bunched ? 0 : row);
    direct.Hit(bunched ? 0 : column, bunched ? 0 : row, 0);
  }
  std::vector<std::span<const std::uint8_t>> left;
  for (const StagedCounts& part : parts) left.push_back(part.Left());
  for (const auto& [first, end] : {std::pair{4u, 7u}, {0u, 1u}, {1u, 4u}}) {
    staged_picture.AddHitsOfSamples(left, first, end);
  }
  EXPECT_EQ(CountsOf(staged_picture), CountsOf(direct));
  EXPECT_GT(CountsOf(direct)[0], 6000u);
}

TEST(StagedCounts, CountsStopAtTheirLargestValueHoweverTheyAreAdded) {
  DensityPicture picture(SampleGrid(4, 1, 1));
  picture.AddHits(0, kMax - 100);
  picture.AddHits(1, kMax - 300);
  picture.AddHits(2, kMax);
  // A carry over the top, the rest over the top, and each of them just reaching it.
  StagedCounts staged(picture, false);
  for (int n = 0; n < 300; ++n) staged.Count(0);
  for (int n = 0; n < 300; ++n) staged.Count(1);
  staged.Count(2);
  for (int n = 0; n < 5; ++n) staged.Count(3);
  AddAllLeft(picture, {&staged});
  EXPECT_EQ(CountsOf(picture), (std::vector<std::uint32_t>{kMax, kMax, kMax, 5}));
}

TEST(StagedCounts, CarriesFromManyThreadsStopAtTheLargestValue) {
  DensityPicture picture(SampleGrid(2, 1, 1));
  picture.AddHits(0, kMax - 1000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int n = 0; n < 10000; ++n) picture.AddHitsShared(n % 2, n % 2 == 0 ? 256 : 1);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(CountsOf(picture), (std::vector<std::uint32_t>{kMax, 20000}));
}

void ExpectSameColors(const DensityPicture& staged, const DensityPicture& direct) {
  ASSERT_EQ(staged.Colors().size(), direct.Colors().size());
  for (std::size_t i = 0; i < direct.Colors().size(); ++i) {
    const ColorSum& a = staged.Colors()[i];
    const ColorSum& b = direct.Colors()[i];
    EXPECT_TRUE(a.hits == b.hits && a.r == b.r && a.g == b.g && a.b == b.b) << "pixel " << i;
  }
}

// The same hits through StagedColors and through the picture's own Hit.
void ExpectSameAsHit(const SampleGrid& grid, const std::vector<std::array<std::uint32_t, 3>>& hits,
                     std::uint32_t repeat_first) {
  std::vector<Rgb> colors = {{255, 0, 7}, {1, 2, 3}, {250, 251, 252}};
  DensityPicture direct(grid, colors), staged_picture(grid, colors);
  StagedColors staged(staged_picture, false);
  for (std::uint32_t n = 0; n < repeat_first; ++n) {
    direct.Hit(hits[0][0], hits[0][1], hits[0][2]);
    staged.Hit(hits[0][0], hits[0][1], hits[0][2]);
  }
  for (const auto& [column, row, key] : hits) {
    direct.Hit(column, row, key);
    staged.Hit(column, row, key);
  }
  staged.AddTo(0, grid.Height() / 2);
  staged.AddTo(grid.Height() / 2, grid.Height());
  EXPECT_EQ(CountsOf(staged_picture), CountsOf(direct));
  ExpectSameColors(staged_picture, direct);
}

TEST(StagedColors, GiveThePicturesOwnCountsAndColourSums) {
  const std::vector<std::array<std::uint32_t, 3>> one_sample = {{0, 0, 1}, {2, 1, 0}, {2, 1, 2},
                                                                {1, 0, 1}, {2, 1, 2}, {0, 1, 0}};
  ExpectSameAsHit(SampleGrid(3, 2, 1), one_sample, 0);
  // Three samples a side: the samples' counts are their own, the colours the pixels'.
  const std::vector<std::array<std::uint32_t, 3>> samples = {
      {0, 0, 1}, {8, 5, 0}, {7, 5, 2}, {8, 4, 1}, {3, 2, 2}, {0, 1, 0}, {0, 0, 2}};
  ExpectSameAsHit(SampleGrid(3, 2, 3), samples, 0);
}

TEST(StagedColors, CarryBeforeTheirSumsOverflow) {
  // Past 2^24 hits on one pixel, in a colour whose red sum then leaves the 32-bit integers.
  ExpectSameAsHit(SampleGrid(2, 2, 1), {{1, 1, 0}, {0, 1, 2}}, (1u << 24) + 300'000);
  ExpectSameAsHit(SampleGrid(2, 1, 2), {{3, 1, 0}, {0, 1, 2}}, (1u << 24) + 300'001);
}

TEST(StagedColors, ClearedAfterHitsInSomeBlocksOfAWideRowCountAsNew) {
  // 200 pixels a row are four blocks of 64; the hits before the clear reach blocks the hits after
  // it do not, and the other way round.
  const SampleGrid grid(200, 3, 1);
  const std::vector<Rgb> colors = {{255, 0, 7}, {1, 2, 3}};
  DensityPicture direct(grid, colors), staged_picture(grid, colors);
  StagedColors staged(staged_picture, false);
  for (std::uint32_t column : {0u, 70u, 199u}) staged.Hit(column, 1, 0);
  staged.Clear();
  for (const auto& [column, row, key] :
       std::vector<std::array<std::uint32_t, 3>>{{5, 0, 1}, {130, 2, 0}, {199, 1, 1}, {5, 0, 0}}) {
    direct.Hit(column, row, key);
    staged.Hit(column, row, key);
  }
  staged.AddTo(0, 1);
  staged.AddTo(1, 3);
  EXPECT_EQ(CountsOf(staged_picture), CountsOf(direct));
  ExpectSameColors(staged_picture, direct);
}

}  // namespace
}  // namespace ifs
