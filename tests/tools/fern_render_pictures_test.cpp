// The pictures a person keeps, as fern-render draws them: the exposure that holds as points and
// samples grow and looks right by default, the palettes, flame colouring and 3D entries turned,
// each checked against what follows from the formulas of the manual page alone, and the one-line
// notes of a picture that would surprise.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "harness/files.hpp"
#include "harness/process.hpp"
#include "png_file.hpp"

namespace fern_render_test {
namespace {

using harness::Finished;

const std::string kProgram = FERN_RENDER_PATH;
const std::string kClassic = std::string(IFS_FIXTURES) + "/classic.ifs";
const std::string kExamples = IFS_EXAMPLES;

// A palette file of the shared form holding one palette: colour i of 256 given by `color`.
template <class Color>
std::string PaletteFile(const std::string& name, Color color) {
  std::string data;
  char hex[9];
  for (int i = 0; i < 256; ++i) {
    const auto [r, g, b] = color(i);
    std::snprintf(hex, sizeof hex, "00%02x%02x%02x", r, g, b);
    data += hex;
  }
  return "<palettes>\n<palette number=\"0\" name=\"" + name + "\" data=\"" + data +
         "\"/>\n</palettes>\n";
}

struct Rgb8 {
  int r, g, b;
  bool operator==(const Rgb8&) const = default;
};

// A pixel of a transparent 16-bit picture: its colour and its brightness, the alpha.
struct Shaded {
  std::uint16_t r, g, b, alpha;
};

class FernRenderPictures : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return scratch_.Path(name); }

  static Finished Render(std::vector<std::string> args, std::vector<std::string> environment = {}) {
    args.insert(args.begin(), kProgram);
    return harness::Run({.command = args, .environment = environment});
  }

  PngFile RenderPng(std::vector<std::string> args, std::vector<std::string> environment = {}) {
    args.insert(args.end(), {"--seed", "1", "--output", Path("out.png")});
    const Finished run = Render(args, environment);
    EXPECT_TRUE(run.Exited(0)) << run.err;
    return ReadPng(Path("out.png")).value_or(PngFile{});
  }

  // The pixels of a density picture with its brightness as alpha, 16 bits a channel.
  std::vector<Shaded> RenderShaded(std::vector<std::string> args) {
    args.insert(args.end(), {"--style", "density", "--background", "transparent", "--depth", "16"});
    const PngFile png = RenderPng(args);
    std::vector<Shaded> pixels;
    for (std::size_t i = 0; i + 3 < png.values.size(); i += 4) {
      pixels.push_back({png.values[i], png.values[i + 1], png.values[i + 2], png.values[i + 3]});
    }
    return pixels;
  }

  harness::ScratchFolder scratch_{"fern-render-pictures-test"};
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The median brightness of the pixels lit in both pictures, of the first and of the second.
std::pair<double, double> MedianLitInBoth(const std::vector<Shaded>& a,
                                          const std::vector<Shaded>& b) {
  std::vector<double> first, second;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i].alpha > 0 && b[i].alpha > 0) {
      first.push_back(a[i].alpha / 65535.0);
      second.push_back(b[i].alpha / 65535.0);
    }
  }
  return {Median(first), Median(second)};
}

std::size_t LitCount(const std::vector<Shaded>& pixels) {
  return static_cast<std::size_t>(
      std::count_if(pixels.begin(), pixels.end(), [](const Shaded& p) { return p.alpha > 0; }));
}

TEST_F(FernRenderPictures, TenTimesThePointsKeepTheExposure) {
  for (const auto& entry : {std::vector<std::string>{"--ifs", kClassic, "--name", "fern"},
                            std::vector<std::string>{"--ifs", kExamples + "/maple-leaf.ifs"}}) {
    SCOPED_TRACE(entry.back());
    std::vector<std::string> args = entry;
    args.insert(args.end(), {"--width", "160", "--height", "160", "--chains", "8"});
    std::vector<std::string> fewer = args, more = args;
    fewer.insert(fewer.end(), {"--points", "1000000"});
    more.insert(more.end(), {"--points", "10000000"});
    const std::vector<Shaded> a = RenderShaded(fewer);
    const std::vector<Shaded> b = RenderShaded(more);
    ASSERT_GE(1000000 / std::max<std::size_t>(LitCount(a), 1), 50u) << "too few points a sample";
    const auto [median_fewer, median_more] = MedianLitInBoth(a, b);
    EXPECT_GT(median_fewer, 0.1);
    EXPECT_NEAR(median_more / median_fewer, 1.0, 0.05);
  }
}

TEST_F(FernRenderPictures, SupersamplingAUniformSquareKeepsItsBrightness) {
  // The unit square as four half-size copies: every sample equally dense, at 60 points a sample
  // and more for K = 8.
  const auto square = [&](int k) {
    return RenderShaded({"--ifs", kExamples + "/squares.ifs", "--name", "quarters", "--view",
                         "0,0,1,1", "--width", "32", "--height", "32", "--supersample",
                         std::to_string(k), "--points", "4000000", "--chains", "8"});
  };
  const std::vector<Shaded> one = square(1);
  ASSERT_EQ(LitCount(one), 32u * 32u);
  for (const int k : {2, 4, 8}) {
    SCOPED_TRACE("K = " + std::to_string(k));
    const auto [median_one, median_k] = MedianLitInBoth(one, square(k));
    EXPECT_GT(median_one, 0.1);
    EXPECT_NEAR(median_k / median_one, 1.0, 0.05);
  }
}

TEST_F(FernRenderPictures, TheDefaultsLightTheClassicEntriesHalfway) {
  // Green is the default colour's brightest channel, 255 times the brightness.
  const std::vector<std::vector<std::string>> entries = {
      {"--ifs", kClassic, "--name", "fern"},     {"--ifs", kClassic, "--name", "tree"},
      {"--ifs", kClassic, "--name", "dragon"},   {"--ifs", kClassic, "--name", "spiral"},
      {"--ifs", kClassic, "--name", "triangle"}, {"--ifs", kExamples + "/maple-leaf.ifs"}};
  for (std::vector<std::string> args : entries) {
    SCOPED_TRACE(args.back());
    args.insert(args.end(), {"--style", "density", "--points", "20000000", "--chains", "8"});
    const PngFile png = RenderPng(args);
    std::vector<double> lit;
    for (std::size_t i = 1; i < png.rgb.size(); i += 3) {
      if (png.rgb[i] > 0) lit.push_back(png.rgb[i] / 255.0);
    }
    ASSERT_FALSE(lit.empty());
    const double median = Median(lit);
    EXPECT_GE(median, 0.35);
    EXPECT_LE(median, 0.75);
  }
}

TEST_F(FernRenderPictures, APaletteColoursEachPixelByTheEntryAtItsBrightness) {
  // Four colours in blocks of 64: a lit pixel's colour is the block of round(255 b).
  const Rgb8 blocks[4] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {250, 250, 250}};
  harness::WriteFile(Path("blocks.xml"), PaletteFile("blocks", [&](int i) {
                       const Rgb8 c = blocks[i / 64];
                       return std::tuple{c.r, c.g, c.b};
                     }));
  const std::vector<Shaded> pixels =
      RenderShaded({"--ifs", kExamples + "/maple-leaf.ifs", "--width", "120", "--height", "120",
                    "--points", "2000000", "--palette", Path("blocks.xml")});
  std::size_t checked = 0;
  std::set<int> blocks_seen;
  for (const Shaded& p : pixels) {
    if (p.alpha == 0) continue;
    const double index = 255.0 * p.alpha / 65535.0;
    if (std::abs(std::fmod(index, 64.0) - 63.5) < 0.01) {
      continue;  // too near a rounding or a block's edge for 16 bits of alpha to tell
    }
    const int block = static_cast<int>(std::lround(index)) / 64;
    const Rgb8 c = blocks[block];
    ASSERT_EQ((Rgb8{p.r / 257, p.g / 257, p.b / 257}), c) << "brightness " << p.alpha;
    EXPECT_TRUE(p.r % 257 == 0 && p.g % 257 == 0 && p.b % 257 == 0);
    blocks_seen.insert(block);
    ++checked;
  }
  EXPECT_GT(checked, 1000u);
  EXPECT_GE(blocks_seen.size(), 3u);
}

TEST_F(FernRenderPictures, BlendColouringPaintsEachHalfFromItsMapsEndOfThePalette) {
  // The square of two halves: the first map makes the bottom half, the second the top; a hit's
  // colour coordinate is below 1/2 after the first map and above it after the second.
  const Rgb8 red{255, 0, 0}, blue{0, 0, 255};
  harness::WriteFile(Path("two.xml"), PaletteFile("two", [&](int i) {
                       const Rgb8 c = i < 128 ? red : blue;
                       return std::tuple{c.r, c.g, c.b};
                     }));
  const std::vector<Shaded> pixels =
      RenderShaded({"--ifs", kExamples + "/squares.ifs", "--name", "halves", "--view", "0,0,1,1",
                    "--width", "32", "--height", "32", "--points", "1000000", "--color-by-map",
                    "blend", "--palette", Path("two.xml")});
  ASSERT_EQ(pixels.size(), 32u * 32u);
  for (int row = 0; row < 32; ++row) {
    if (row == 15 || row == 16) continue;  // where points exactly on y = 1/2 may fall
    for (int column = 0; column < 32; ++column) {
      const Shaded& p = pixels[static_cast<std::size_t>(row * 32 + column)];
      ASSERT_GT(p.alpha, 0) << "row " << row << ", column " << column;
      EXPECT_EQ((Rgb8{p.r / 257, p.g / 257, p.b / 257}), row < 16 ? blue : red)
          << "row " << row << ", column " << column;
    }
  }
}

TEST_F(FernRenderPictures, ARotationTurnsAFlatSquareFromEdgeOnToFaceOn) {
  // The unit square in the x-z plane. Unturned, it shows as the segment y = 0; turned 90 degrees
  // about x, y' = -z and z' = 0, so it covers x and y' in [0, 1] x [-1, 0]; turned 90 degrees
  // about y as well, x'' = z' = 0: the segment x = 0, y'' in [-1, 0].
  harness::WriteFile(Path("flat.ifs"),
                     "flat (3D) {\n"
                     "  0.5 0 0  0 0 0  0 0 0.5   0   0 0     0.25\n"
                     "  0.5 0 0  0 0 0  0 0 0.5   0.5 0 0     0.25\n"
                     "  0.5 0 0  0 0 0  0 0 0.5   0   0 0.5   0.25\n"
                     "  0.5 0 0  0 0 0  0 0 0.5   0.5 0 0.5   0.25\n}\n");
  const struct {
    const char* rotate;
    int first_row, last_row, first_column, last_column;  // of the lit pixels, top first
  } cases[] = {{"0,0,0", 20, 20, 10, 29}, {"90,0,0", 20, 39, 10, 29}, {"90,90,0", 20, 39, 10, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotate);
    // 20 pixels a unit: the view's x from -0.5, y from 1.0 down, pixels half open.
    const std::vector<Shaded> pixels =
        RenderShaded({"--ifs", Path("flat.ifs"), "--view", "-0.5,-1.5,1.5,1.0", "--width", "40",
                      "--height", "50", "--points", "400000", "--rotate", c.rotate});
    int first_row = 50, last_row = -1, first_column = 40, last_column = -1;
    for (int row = 0; row < 50; ++row) {
      for (int column = 0; column < 40; ++column) {
        if (pixels[static_cast<std::size_t>(row * 40 + column)].alpha == 0) continue;
        first_row = std::min(first_row, row);
        last_row = std::max(last_row, row);
        first_column = std::min(first_column, column);
        last_column = std::max(last_column, column);
      }
    }
    EXPECT_EQ(first_row, c.first_row);
    EXPECT_EQ(last_row, c.last_row);
    EXPECT_EQ(first_column, c.first_column);
    EXPECT_EQ(last_column, c.last_column);
  }
  for (const auto& [option, value] : {std::pair{"--rotate", "1,2,3"}, {"--perspective", "3"}}) {
    const Finished flat =
        Render({"--ifs", kClassic, "--name", "fern", option, value, "--output", Path("flat.png")});
    EXPECT_TRUE(flat.Exited(2)) << flat;
    EXPECT_EQ(flat.err, std::string("fern-render: ") + option +
                            " is only for a 3D entry, and 'fern' is 2D.\n");
  }
}

TEST_F(FernRenderPictures, ColourByMapCountsPastTwoToTheTwentyFourOnEveryThreadTheSame) {
  // One pixel of 17,000,000 hits of one colour: a colour sum of 32 bits would overflow. Its
  // count is the mean of the lit samples, so b = (log 2 / log 9)^(1 / 2.2).
  harness::WriteFile(Path("one.xml"), PaletteFile("one", [](int) {
                       return std::tuple{10, 200, 30};
                     }));
  const std::string points = "17000000";
  std::string one_pixel;
  for (const char* threads : {"1", "3", "8"}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    const std::vector<Shaded> pixel =
        RenderShaded({"--ifs", kClassic, "--name", "fern", "--width", "1", "--height", "1",
                      "--points", points, "--chains", "8", "--threads", threads, "--color-by-map",
                      "blend", "--palette", Path("one.xml")});
    ASSERT_EQ(pixel.size(), 1u);
    EXPECT_EQ(pixel[0].r, 10 * 257);
    EXPECT_EQ(pixel[0].g, 200 * 257);
    EXPECT_EQ(pixel[0].b, 30 * 257);
    EXPECT_EQ(pixel[0].alpha,
              std::lround(65535 * std::pow(std::log(2.0) / std::log(9.0), 1 / 2.2)));
  }
  for (const char* coloring : {"fixed", "blend"}) {
    std::string first;
    for (const char* threads : {"1", "3", "8"}) {
      SCOPED_TRACE(std::string(coloring) + ", threads " + threads);
      std::vector<std::string> args = {
          kProgram, "--ifs",          kClassic, "--name",    "fern",         "--width",
          "64",     "--height",       "64",     "--style",   "density",      "--points",
          points,   "--chains",       "8",      "--threads", threads,        "--seed",
          "5",      "--color-by-map", coloring, "--output",  Path("map.png")};
      if (std::string(coloring) == "blend") args.insert(args.end(), {"--palette", Path("one.xml")});
      const Finished run = harness::Run({.command = args});
      ASSERT_TRUE(run.Exited(0)) << run.err;
      const std::string bytes = harness::ReadFile(Path("map.png"));
      if (first.empty()) first = bytes;
      EXPECT_TRUE(bytes == first);
    }
  }
}

TEST_F(FernRenderPictures, PalettesAreListedNamedInTheCommentAndTheirFaultsTold) {
  const std::string fixture = "FERN_PALETTES=" + std::string(IFS_FIXTURES) + "/palettes.xml";
  const Finished list = Render({"--list-palettes"}, {fixture});
  EXPECT_TRUE(list.Exited(0)) << list.err;
  EXPECT_EQ(list.out, "0\tramp\n7\tBands\n12\tCr\xc3\xa9puscule\n");

  const PngFile named = RenderPng({"--style", "density", "--palette", "bands"}, {fixture});
  EXPECT_EQ(named.texts.at("Comment"),
            "fern-render --seed 1 --width 624 --height 592 --points 400000 --style density "
            "--palette 7  # palette 7: Bands");

  harness::WriteFile(Path("bad.xml"),
                     "<palettes>\n<palette number=\"0\" name=\"x\" data=\"00\"/>\n");
  const struct {
    std::vector<std::string> args;
    std::string environment;
    int status;
    std::string error;
  } faults[] = {
      {{"--palette", "12"},
       "FERN_PALETTES=" + Path("none.xml"),
       1,
       "fern-render: cannot look up the palette 12: cannot read the palette collection (named by "
       "FERN_PALETTES) " +
           Path("none.xml") +
           ": No such file or directory; install the flam3-palette package, or set FERN_PALETTES "
           "to a palette file.\n"},
      {{"--palette", Path("bad.xml")},
       fixture,
       2,
       "fern-render: " + Path("bad.xml") + ":2: expected 2048 hex digits in data, found 2.\n"},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.args.back());
    std::vector<std::string> args = {"--style", "density", "--output", Path("fault.png")};
    args.insert(args.end(), f.args.begin(), f.args.end());
    const Finished run = Render(args, {f.environment});
    EXPECT_TRUE(run.Exited(f.status)) << run;
    EXPECT_EQ(run.err, f.error);
    EXPECT_FALSE(std::filesystem::exists(Path("fault.png")));
  }
}

TEST_F(FernRenderPictures, APictureThatWouldSurpriseSaysSoAndIsStillWritten) {
  const struct {
    std::string entry;
    std::vector<std::string> args;
    std::string note;
  } cases[] = {
      {"short { 0.5 0 0 0.5 0 0 0.3\n 0.5 0 0 0.5 0.5 0 0.4 }",
       {},
       "fern-render: the weights of the entry 'short' sum to 0.7, not 1; the last map takes what "
       "they leave.\n"},
      {"over { 0.5 0 0 0.5 0 0 0.9\n 0.5 0 0 0.5 0.5 0 0.6\n 0.5 0 0 0.5 0 0.5 0.5 }",
       {},
       "fern-render: the weights of the entry 'over' sum to 2, not 1; map 3 is never chosen.\n"},
      {"square { 0.5 0 0 0.5 0 0 0.5\n 0.5 0 0 0.5 0.5 0 0.5 }",
       {"--view", "5,5,6,6"},
       "fern-render: no point fell inside the view; the picture is empty.\n"},
      {"square { 0.5 0 0 0.5 0 0 0.5\n 0.5 0 0 0.5 0.5 0 0.5 }", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    harness::WriteFile(Path("entry.ifs"), c.entry + "\n");
    std::vector<std::string> args = {"--ifs",    Path("entry.ifs"), "--seed",   "1",
                                     "--points", "10000",           "--output", Path("entry.png")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Finished run = Render(args);
    EXPECT_TRUE(run.Exited(0)) << run.err;
    EXPECT_EQ(run.err, c.note);
    EXPECT_TRUE(ReadPng(Path("entry.png")).has_value());
  }
}

// The rows and columns that hold a lit pixel, first and last.
struct LitBox {
  int top = -1, bottom = -1, left = -1, right = -1;
};

LitBox LitBoxOf(const PngFile& png) {
  LitBox box;
  for (int y = 0; y < static_cast<int>(png.height); ++y) {
    for (int x = 0; x < static_cast<int>(png.width); ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * png.width + x) * 3;
      if (png.rgb[at] == 0 && png.rgb[at + 1] == 0 && png.rgb[at + 2] == 0) continue;
      if (box.top < 0) box.top = y;
      box.bottom = y;
      box.left = box.left < 0 ? x : std::min(box.left, x);
      box.right = std::max(box.right, x);
    }
  }
  return box;
}

TEST_F(FernRenderPictures, TheProgramsFernFittedHoldsTheTipThatThePressCutsOff) {
  // At 900 pixels high the press's scale puts the frond's tip above the picture; fitted, the
  // fern fills the width, the narrower side for its shape, but for the margins of 2 %, and stands
  // in the middle of the height.
  const std::vector<std::string> tall = {"--width", "500",      "--height",
                                         "900",     "--points", "1000000"};
  std::vector<std::string> pressed = tall, fitted = tall;
  fitted.push_back("--fit");
  const LitBox press = LitBoxOf(RenderPng(pressed));
  EXPECT_EQ(press.top, 0);
  const PngFile fit_png = RenderPng(fitted);
  const LitBox fit = LitBoxOf(fit_png);
  EXPECT_NEAR(fit.left, 0.02 * 500, 1);
  EXPECT_NEAR(fit.right, 0.98 * 500, 1);
  EXPECT_NEAR((fit.top + fit.bottom) / 2.0, 450, 2);
  EXPECT_GT(fit.top, 0);
  EXPECT_NE(fit_png.texts.at("Comment").find(" --fit"), std::string::npos);

  // A view of the left half at half the width, 40 pixels a unit both, is the left half of the
  // whole view's picture.
  const PngFile whole =
      RenderPng({"--width", "240", "--height", "400", "--points", "300000", "--view", "-3,0,3,10"});
  const PngFile left =
      RenderPng({"--width", "120", "--height", "400", "--points", "300000", "--view", "-3,0,0,10"});
  ASSERT_EQ(left.rgb.size() * 2, whole.rgb.size());
  for (std::size_t y = 0; y < 400; ++y) {
    ASSERT_TRUE(std::equal(left.rgb.begin() + y * 360, left.rgb.begin() + (y + 1) * 360,
                           whole.rgb.begin() + y * 720))
        << "row " << y;
  }
}

}  // namespace
}  // namespace fern_render_test
