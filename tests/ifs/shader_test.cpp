#include "ifs/shader.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "ifs/error.hpp"
#include "ifs/palette.hpp"

namespace ifs {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Seven pixels in a row, hit 0, 1, 1, 1, 1, 4 and 16 times: 24 hits in six lit pixels, a mean m
// of 4, so the lit pixels' relative densities n / m are 1/4 (four of them), 1 and 4.
DensityPicture SevenCounts() {
  DensityPicture picture(View::Showing({0, 0, 7, 1}, SampleGrid(7, 1, 1)));
  const int hits[] = {0, 1, 1, 1, 1, 4, 16};
  for (int x = 0; x < 7; ++x) {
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

// The brightness log(1 + E n / m) / log(9), to the power 1 / gamma, at most 1.
TEST(Shader, DensityRelativeToTheMeanWorkedOutByHand) {
  const DensityPicture picture = SevenCounts();
  Shading white{.color = {255, 255, 255}, .depth = 16, .gamma = 1, .exposure = 3};
  // E n / m = 3/4, 3 and 12: log 1.75 / log 9 = 0.254692, log 4 / log 9 = 0.630930 and 1;
  // times 65535, rounded: 16691.25 -> 16691, 41347.98 -> 41348.
  const std::vector<unsigned> grey16 = Values16(Row(Shader(picture, white), 0));
  EXPECT_EQ(grey16, (std::vector<unsigned>{0,     0,     0,     16691, 16691, 16691, 16691,
                                           16691, 16691, 16691, 16691, 16691, 16691, 16691,
                                           16691, 41348, 41348, 41348, 65535, 65535, 65535}));
  // Half the exposure, half the density: 3/8, 3/2 and 6: 0.144935, 0.417022 and 0.885622.
  white.exposure = 1.5;
  const std::vector<unsigned> darker16 = Values16(Row(Shader(picture, white), 0));
  EXPECT_EQ(std::vector<unsigned>(darker16.end() - 9, darker16.end()),
            (std::vector<unsigned>{9498, 9498, 9498, 27330, 27330, 27330, 58039, 58039, 58039}));
  // Gamma 2: the square roots, 0.504670 -> 33074 and 0.794311 -> 52055.
  white.exposure = 3;
  white.gamma = 2;
  const std::vector<unsigned> gamma16 = Values16(Row(Shader(picture, white), 0));
  EXPECT_EQ(std::vector<unsigned>(gamma16.end() - 9, gamma16.end()),
            (std::vector<unsigned>{33074, 33074, 33074, 52055, 52055, 52055, 65535, 65535, 65535}));
  // In 8 bits the 16-bit values over 257, rounded: 64.95 -> 65, 160.89 -> 161.
  white.gamma = 1;
  white.depth = 8;
  EXPECT_EQ(Row(Shader(picture, white), 0), (Bytes{0,  0,  0,  65, 65,  65,  65,  65,  65,  65, 65,
                                                   65, 65, 65, 65, 161, 161, 161, 255, 255, 255}));
  // (0, 255, 150) over (10, 20, 30): background + (colour - background) * brightness, in 16
  // bits: 2570 - 2570 * 0.630930 = 948.51 -> 949, 5140 + 60395 * 0.630930 = 43245.00,
  // 7710 + 30840 * 0.630930 = 27167.87 -> 27168.
  Shading green{
      .color = {0, 255, 150}, .background = {10, 20, 30}, .depth = 16, .gamma = 1, .exposure = 3};
  const std::vector<unsigned> green16 = Values16(Row(Shader(picture, green), 0));
  EXPECT_EQ(std::vector<unsigned>(green16.end() - 6, green16.end()),
            (std::vector<unsigned>{949, 43245, 27168, 0, 65535, 38550}));
}

TEST(Shader, TransparentBackgroundCarriesTheBrightnessInAlpha) {
  const DensityPicture picture = SevenCounts();
  const Shading shading{
      .color = {0, 255, 150}, .transparent = true, .depth = 8, .gamma = 1, .exposure = 3};
  const Shader shader(picture, shading);
  EXPECT_EQ(shader.Channels(), 4);
  const Bytes row = Row(shader, 0);
  EXPECT_EQ(Bytes(row.end() - 12, row.end()),
            (Bytes{0, 255, 150, 65, 0, 255, 150, 161, 0, 255, 150, 255}));
  EXPECT_EQ(Bytes(row.begin(), row.begin() + 4), (Bytes{0, 255, 150, 0}));
}

TEST(Shader, APixelIsTheMeanOfItsSamples) {
  // 2 x 2 samples hit 1, 0, 0, 7 times: m = 4; with E = 8, E n / m = 2 and 14, brightness 1/2
  // and 1 (log 15 / log 9 is over 1), mean 3/8: 65535 * 0.375 = 24575.625 -> 24576, and
  // 24576 / 257 = 95.6 -> 96.
  DensityPicture picture(View::Showing({0, 0, 2, 2}, SampleGrid(1, 1, 2)));
  picture({0.5, 1.5}, 0);
  for (int i = 0; i < 7; ++i) picture({1.5, 0.5}, 0);
  ASSERT_EQ(picture.Counts()[0], 1u);
  ASSERT_EQ(picture.Counts()[3], 7u);
  Shading shading{.color = {255, 255, 255}, .depth = 16, .gamma = 1, .exposure = 8};
  EXPECT_EQ(Values16(Row(Shader(picture, shading), 0)),
            (std::vector<unsigned>{24576, 24576, 24576}));
  shading.depth = 8;
  EXPECT_EQ(Row(Shader(picture, shading), 0), (Bytes{96, 96, 96}));
}

TEST(Shader, ColourByMapIsTheMeanColourOfTheHits) {
  // One hit of the first map and three of the second in one pixel, the only one lit, so n = m;
  // with E = 8 its brightness is 1: ((255, 64, 64) + 3 (64, 224, 64)) / 4 = (111.75, 184, 64);
  // 257 * 111.75 = 28719.75 -> 28720.
  ASSERT_EQ(Palette()[0], (Rgb{255, 64, 64}));
  ASSERT_EQ(Palette()[1], (Rgb{64, 224, 64}));
  DensityPicture picture(View::Showing({0, 0, 2, 1}, SampleGrid(2, 1, 1)), MapColors(2));
  picture({0.5, 0.5}, 0);
  for (int i = 0; i < 3; ++i) picture({0.5, 0.5}, 1);
  Shading shading{.color = {1, 2, 3}, .background = {0, 0, 0}, .depth = 16, .exposure = 8};
  EXPECT_EQ(Values16(Row(Shader(picture, shading), 0)),
            (std::vector<unsigned>{28720, 47288, 16448, 0, 0, 0}));
  shading.depth = 8;
  EXPECT_EQ(Row(Shader(picture, shading), 0), (Bytes{112, 184, 64, 0, 0, 0}));
}

// A palette gives the colour at the pixel's brightness, round(255 b), over the background.
TEST(Shader, APaletteColoursEachPixelByItsBrightness) {
  std::array<Rgb, 256> palette;
  for (int i = 0; i < 256; ++i) {
    palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7};
  }
  const DensityPicture picture = SevenCounts();
  const Shading shading{
      .background = {0, 0, 0}, .depth = 16, .gamma = 1, .exposure = 3, .palette = palette};
  const std::vector<unsigned> values = Values16(Row(Shader(picture, shading), 0));
  // b = 0.254692: entry round(64.95) = 65, (65, 190, 7), times 257 b: 4254.63 -> 4255,
  // 12436.62 -> 12437, 458.19 -> 458. b = 0.630930: entry round(160.89) = 161, (161, 94, 7):
  // 26105.98 -> 26106, 15242.00, 1135.04 -> 1135. b = 1: entry 255, (255, 0, 7).
  EXPECT_EQ(std::vector<unsigned>(values.begin() + 3, values.begin() + 6),
            (std::vector<unsigned>{4255, 12437, 458}));
  EXPECT_EQ(std::vector<unsigned>(values.end() - 6, values.end()),
            (std::vector<unsigned>{26106, 15242, 1135, 65535, 0, 1799}));
}

TEST(Shader, PointsAreTheColourOrTheBackground) {
  PointsPicture picture(View::Showing({0, 0, 3, 1}, SampleGrid(3, 1, 1)));
  picture({1.5, 0.5}, 0);
  const Shading shading{.color = {0, 255, 150}, .background = {1, 2, 3}};
  EXPECT_EQ(Row(Shader(picture, shading), 0), (Bytes{1, 2, 3, 0, 255, 150, 1, 2, 3}));
}

TEST(Shader, RefusesDepthsAndGammasOutOfRangeAndRowsOutside) {
  const DensityPicture picture = SevenCounts();
  for (const double exposure : {0.0099, 100.01, std::nan("")}) {
    EXPECT_THROW(Shader(picture, Shading{.exposure = exposure}), Error) << exposure;
  }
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
