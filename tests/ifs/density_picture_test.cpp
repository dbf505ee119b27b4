#include "ifs/density_picture.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ifs/definition_file.hpp"
#include "ifs/error.hpp"
#include "ifs/palette.hpp"
#include "ifs/points_picture.hpp"

namespace ifs {
namespace {

// Two maps that jump to (0, 0) with weight 0.25 and to (1, 0) with 0.75.
const Entry kTwoPoints =
    ParseDefinitionFile("two { 0 0 0 0 0 0 0.25  0 0 0 0 1 0 0.75 }", "t.ifs")[0];

// How many of `points` plotted points of a chain seeded `seed` pick the first map: the
// generator's outputs after the unplotted ones that are at most 0.25 * 2^32.
std::uint32_t FirstMapHits(std::uint32_t seed, std::uint64_t points) {
  std::mt19937 generator(seed);
  generator.discard(kUnplottedPoints);
  std::uint32_t hits = 0;
  for (std::uint64_t i = 0; i < points; ++i) hits += generator() <= (1u << 30);
  return hits;
}

TEST(DensityPicture, TwoMapEntryCountsAsWorkedOutByHand) {
  // Two units by one on 2 x 1 pixels: (0, 0) in the left pixel, (1, 0) in the right.
  const View view = View::Showing({-0.5, -0.5, 1.5, 0.5}, SampleGrid(2, 1, 1));
  DensityPicture picture(view, MapColors(2));
  constexpr std::uint32_t kSeed = 2024;
  constexpr std::uint64_t kTotal = 1001;
  PlotChains(kTwoPoints, {kSeed, kTotal, 2}, picture);
  // The first chain draws 501 points, the second, seeded one more, 500.
  const std::uint32_t left = FirstMapHits(kSeed, 501) + FirstMapHits(kSeed + 1, 500);
  EXPECT_GT(left, 150u);  // about a quarter
  EXPECT_LT(left, 350u);
  EXPECT_EQ(std::vector<std::uint32_t>(picture.Counts().begin(), picture.Counts().end()),
            (std::vector<std::uint32_t>{left, static_cast<std::uint32_t>(kTotal) - left}));
  // Each pixel's colour is the first or the second map's, times its hits.
  const ColorSum& l = picture.Colors()[0];
  const ColorSum& r = picture.Colors()[1];
  EXPECT_EQ(l.hits, left);
  EXPECT_EQ(l.r, left * Palette()[0].r);
  EXPECT_EQ(l.b, left * Palette()[0].b);
  EXPECT_EQ(r.hits, kTotal - left);
  EXPECT_EQ(r.g, (kTotal - left) * Palette()[1].g);
}

TEST(DensityPicture, SupersamplesSplitThePixel) {
  // The same two points on 2 x 1 pixels of 2 x 2 samples: samples (1, 1) and (3, 1).
  const View view = View::Showing({-0.5, -0.5, 1.5, 0.5}, SampleGrid(2, 1, 2));
  DensityPicture picture(view);
  Chain chain(kTwoPoints, 7);
  chain.Plot(1000, picture);
  const std::uint32_t left = FirstMapHits(7, 1000);
  EXPECT_EQ(std::vector<std::uint32_t>(picture.Counts().begin(), picture.Counts().end()),
            (std::vector<std::uint32_t>{0, 0, 0, 0, 0, left, 0, 1000 - left}));
  EXPECT_FALSE(picture.Colored());
  EXPECT_TRUE(picture.Colors().empty());
}

// The sums hold every hit, past what 32 bits would: 2^24 of the first key and 10 of the second,
// each a colour of up to 255 a channel.
TEST(DensityPicture, AColourSumKeepsEveryHitOfAPixel) {
  const View view = View::Showing({0, 0, 1, 1}, SampleGrid(1, 1, 1));
  DensityPicture picture(view, {{255, 1, 0}, {0, 2, 255}});
  constexpr std::uint64_t kMany = std::uint64_t{1} << 24;
  for (std::uint64_t i = 0; i < kMany; ++i) picture({0.5, 0.5}, 0);
  for (int i = 0; i < 10; ++i) picture({0.5, 0.5}, 1);
  EXPECT_EQ(picture.Counts()[0], kMany + 10);
  const ColorSum& sum = picture.Colors()[0];
  EXPECT_EQ(sum.hits, kMany + 10);
  EXPECT_EQ(sum.r, 255 * kMany);
  EXPECT_EQ(sum.g, kMany + 20);
  EXPECT_EQ(sum.b, 2550u);
}

TEST(DensityPicture, APictureAddedInBandsOfRowsIsAddedWholeAndAClearedOneIsBlank) {
  const View view = View::Showing({0, 0, 7, 5}, SampleGrid(7, 5, 1));
  DensityPicture whole(view, {{1, 2, 3}, {40, 50, 60}}), in_bands = whole.Blank();
  DensityPicture part = whole.Blank();
  for (int i = 0; i < 35; ++i) part({i % 7 + 0.5, i / 7 + 0.5}, static_cast<std::size_t>(i % 2));
  whole.Add(part);
  for (std::uint32_t row = 0; row < 5; row += 2) in_bands.Add(part, row, std::min(row + 2, 5u));
  EXPECT_TRUE(std::equal(whole.Counts().begin(), whole.Counts().end(), in_bands.Counts().begin()));
  for (std::size_t i = 0; i < whole.Colors().size(); ++i) {
    EXPECT_EQ(whole.Colors()[i].r, in_bands.Colors()[i].r) << i;
    EXPECT_EQ(whole.Colors()[i].hits, in_bands.Colors()[i].hits) << i;
  }
  part.Clear();
  for (const std::uint32_t n : part.Counts()) EXPECT_EQ(n, 0u);
  for (const ColorSum& c : part.Colors()) EXPECT_EQ(c.hits + c.r + c.g + c.b, 0u);
}

TEST(DensityPicture, ColouredByMapHasAPixelLimit) {
  const View view = View::Showing({0, 0, 1, 1}, SampleGrid(8193, 8192, 1));
  EXPECT_THROW(DensityPicture(view, MapColors(3)), Error);
}

TEST(PointsPicture, OneByteASampleOneForVisited) {
  const View view = View::Showing({-0.5, -0.5, 1.5, 0.5}, SampleGrid(2, 1, 1));
  PointsPicture picture(view);
  picture({0, 0}, 0);
  picture({0, 0}, 1);
  picture({5, 5}, 0);  // outside
  EXPECT_EQ(std::vector<std::uint8_t>(picture.Lit().begin(), picture.Lit().end()),
            (std::vector<std::uint8_t>{1, 0}));
}

}  // namespace
}  // namespace ifs
