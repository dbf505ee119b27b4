#include "ifs/shader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ifs/error.hpp"
#include "ifs/palette.hpp"

namespace ifs {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Five pixels in a row, hit 0, 1, 3, 7 and 15 times: with gamma 2 their brightness is
// sqrt(log(1 + n) / log 16) = 0, 1/2, sqrt(1/2), sqrt(3/4) and 1.
DensityPicture FiveCounts() {
  DensityPicture picture(View::Showing({0, 0, 5, 1}, SampleGrid(5, 1, 1)), false);
  const int hits[] = {0, 1, 3, 7, 15};
  for (int x = 0; x < 5; ++x) {
    for (int i = 0; i < hits[x]; ++i) picture({x + 0.5, 0.5}, 0);
  }
  return picture;
}

Bytes Row(const Shader& shader, std::uint32_t y) {
  Bytes row(shader.RowBytes());
  shader.Row(y, row);
  return row;
}

std::vector<unsigned> Values16(const Bytes& row) {
  std::vector<unsigned> values;
  for (std::size_t i = 0; i + 1 < row.size(); i += 2) values.push_back(row[i] << 8 | row[i + 1]);
  return values;
}

TEST(Shader, LogDensityWorkedOutByHand) {
  const DensityPicture picture = FiveCounts();
  Shading white{.color = {255, 255, 255}, .background = {0, 0, 0}, .gamma = 2};
  white.depth = 16;
  // 65535 * brightness, halves to even: 32767.5 -> 32768, 46340.24 -> 46340, 56754.97 -> 56755.
  const std::vector<unsigned> grey16 = {0,     0,     0,     32768, 32768, 32768, 46340, 46340,
                                        46340, 56755, 56755, 56755, 65535, 65535, 65535};
  EXPECT_EQ(Values16(Row(Shader(picture, white), 0)), grey16);
  white.depth = 8;
  // The 16-bit values over 257, rounded: 127.5, 180.3, 220.8.
  EXPECT_EQ(Row(Shader(picture, white), 0),
            (Bytes{0, 0, 0, 128, 128, 128, 180, 180, 180, 221, 221, 221, 255, 255, 255}));

  // (0, 255, 150) over (10, 20, 30): background + (colour - background) * brightness, in
  // 16 bits: 2570 + (0 - 2570) / 2 = 1285, 5140 + 60395 / 2 = 35337.5 -> 35338, ...
  Shading green{.color = {0, 255, 150}, .background = {10, 20, 30}, .depth = 16, .gamma = 2};
  const std::vector<unsigned> green16 = Values16(Row(Shader(picture, green), 0));
  EXPECT_EQ(std::vector<unsigned>(green16.begin(), green16.begin() + 9),
            (std::vector<unsigned>{2570, 5140, 7710, 1285, 35338, 23130, 753, 47846, 29517}));
  EXPECT_EQ(std::vector<unsigned>(green16.end() - 3, green16.end()),
            (std::vector<unsigned>{0, 65535, 38550}));
}

TEST(Shader, TransparentBackgroundCarriesTheBrightnessInAlpha) {
  const DensityPicture picture = FiveCounts();
  const Shading shading{.color = {0, 255, 150}, .transparent = true, .depth = 8, .gamma = 2};
  const Shader shader(picture, shading);
  EXPECT_EQ(shader.Channels(), 4);
  EXPECT_EQ(Row(shader, 0), (Bytes{0,   255, 150, 0,   0,   255, 150, 128, 0,   255,
                                   150, 180, 0,   255, 150, 221, 0,   255, 150, 255}));
}

TEST(Shader, APixelIsTheMeanOfItsSamples) {
  // 2 x 2 samples hit 1, 0, 0, 3 times; gamma 1: brightness 1/2 and 1, mean 3/8:
  // 65535 * 0.375 = 24575.625 -> 24576, and 24576 / 257 = 95.6 -> 96.
  DensityPicture picture(View::Showing({0, 0, 2, 2}, SampleGrid(1, 1, 2)), false);
  picture({0.5, 1.5}, 0);
  for (int i = 0; i < 3; ++i) picture({1.5, 0.5}, 0);
  ASSERT_EQ(picture.Counts()[0], 1u);
  ASSERT_EQ(picture.Counts()[3], 3u);
  Shading shading{.color = {255, 255, 255}, .depth = 16, .gamma = 1};
  EXPECT_EQ(Values16(Row(Shader(picture, shading), 0)),
            (std::vector<unsigned>{24576, 24576, 24576}));
  shading.depth = 8;
  EXPECT_EQ(Row(Shader(picture, shading), 0), (Bytes{96, 96, 96}));
}

TEST(Shader, ColourByMapIsTheMeanColourOfTheHits) {
  // One hit of the first map and three of the second in one pixel, brightness 1:
  // ((255, 64, 64) + 3 (64, 224, 64)) / 4 = (111.75, 184, 64); 257 * 111.75 = 28719.75 -> 28720.
  ASSERT_EQ(Palette()[0], (Rgb{255, 64, 64}));
  ASSERT_EQ(Palette()[1], (Rgb{64, 224, 64}));
  DensityPicture picture(View::Showing({0, 0, 2, 1}, SampleGrid(2, 1, 1)), true);
  picture({0.5, 0.5}, 0);
  for (int i = 0; i < 3; ++i) picture({0.5, 0.5}, 1);
  Shading shading{.color = {1, 2, 3}, .background = {0, 0, 0}, .depth = 16};
  EXPECT_EQ(Values16(Row(Shader(picture, shading), 0)),
            (std::vector<unsigned>{28720, 47288, 16448, 0, 0, 0}));
  shading.depth = 8;
  EXPECT_EQ(Row(Shader(picture, shading), 0), (Bytes{112, 184, 64, 0, 0, 0}));
}

TEST(Shader, PointsAreTheColourOrTheBackground) {
  PointsPicture picture(View::Showing({0, 0, 3, 1}, SampleGrid(3, 1, 1)));
  picture({1.5, 0.5}, 0);
  const Shading shading{.color = {0, 255, 150}, .background = {1, 2, 3}};
  EXPECT_EQ(Row(Shader(picture, shading), 0), (Bytes{1, 2, 3, 0, 255, 150, 1, 2, 3}));
}

TEST(Shader, RefusesDepthsAndGammasOutOfRangeAndRowsOutside) {
  const DensityPicture picture = FiveCounts();
  for (const double gamma : {0.0999, 10.001, std::nan(""), -1.0}) {
    EXPECT_THROW(Shader(picture, Shading{.gamma = gamma}), Error) << gamma;
  }
  for (const double gamma : {0.1, 10.0}) EXPECT_NO_THROW(Shader(picture, Shading{.gamma = gamma}));
  EXPECT_THROW(Shader(picture, Shading{.depth = 12}), Error);
  const Shader shader(picture, Shading{});
  Bytes row(shader.RowBytes());
  EXPECT_THROW(shader.Row(1, row), Error);
  Bytes short_row(shader.RowBytes() - 1);
  EXPECT_THROW(shader.Row(0, short_row), Error);
}

TEST(Palette, ColoursClearlyApartFromEachOtherAndFromBlack) {
  const auto palette = Palette();
  ASSERT_GE(palette.size(), 12u);
  auto distance = [](Rgb a, Rgb b) { return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b); };
  for (std::size_t i = 0; i < palette.size(); ++i) {
    EXPECT_GE(distance(palette[i], {0, 0, 0}), 200) << i;
    for (std::size_t j = 0; j < i; ++j) EXPECT_GE(distance(palette[i], palette[j]), 80) << i << j;
  }
  EXPECT_EQ(MapColor(palette.size() + 1), palette[1]);
}

}  // namespace
}  // namespace ifs
