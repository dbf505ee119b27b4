// The explorer's settings as a person changes them: each change leaves a command line that
// fern-render takes and that means what the controls show; views go back the way they came; the
// budget follows the picture's size until it is set.

#include "explorer/exploration.hpp"

#include <gtest/gtest.h>

#include "explorer/status_text.hpp"
#include "harness/files.hpp"
#include "ifs/error.hpp"
#include "tests/explorer/redraw.hpp"

namespace explorer {
namespace {

using explorer_test::OptionsOf;

const std::string kClassic = std::string(IFS_FIXTURES) + "/classic.ifs";
const std::string kPyramid = std::string(IFS_FIXTURES) + "/pyramid.ifs";
const ifs::PaletteEnvironment kPalettes{std::string(IFS_FIXTURES) + "/palettes.xml"};

render::RenderOptions Small(render::RenderOptions options = {}) {
  options.width = 160;
  options.height = 120;
  return options;
}

// The options the setup's command line gives fern-render for `points` drawn.
render::RenderOptions LineOptions(const Exploration& exploration, std::uint64_t points) {
  return OptionsOf(exploration.Setup()->CommandLine(points));
}

TEST(Exploration, ItsCommandLineIsTheSettingsWithTheSeedChainsAndPointsDrawn) {
  render::RenderOptions options = Small();
  options.ifs = kClassic;
  options.name = "SPIRAL";  // the file's own spelling goes into the line
  options.chains = 40;
  Exploration exploration(options, false, 77, kPalettes);
  exploration.SetStyle(render::Style::kDensity);
  exploration.SetGamma(1.5);
  exploration.SetView({-1, -0.5, 3, 2.5});
  const render::RenderOptions line = LineOptions(exploration, 12345);
  EXPECT_EQ(line.seed, 77u);
  EXPECT_EQ(line.chains, 40u);
  EXPECT_EQ(line.points, 12345u);
  EXPECT_EQ(line.name, "spiral");
  EXPECT_EQ(line.style, render::Style::kDensity);
  EXPECT_EQ(line.gamma, 1.5);
  EXPECT_EQ(line.view, (ifs::Region{-1, -0.5, 3, 2.5}));
  EXPECT_EQ(line.width, 160);
  // The copied line writes a file, and fern-render reads the same options from it.
  const std::string copied = CopiedCommand(exploration.Setup()->CommandLine(12345), "spiral");
  EXPECT_TRUE(copied.starts_with("fern-render --output spiral.png ")) << copied;
  render::RenderOptions with_output = line;
  with_output.output = "spiral.png";
  std::vector<std::string> words = ShellWords(copied);
  const std::vector<std::string_view> args(words.begin() + 1, words.end());
  EXPECT_EQ(std::get<render::RenderOptions>(render::ParseOptions(args)), with_output);
}

TEST(Exploration, ColouringAndPaletteSettleIntoOptionsThatGoTogether) {
  render::RenderOptions options = Small();
  options.ifs = kClassic;
  options.name = "crystal";
  options.color = {200, 10, 10};  // given, and kept for the one colour
  Exploration exploration(options, false, 1, kPalettes);
  exploration.SetStyle(render::Style::kDensity);
  // Blending needs a palette: the collection's first, named by its number.
  exploration.SetColoring(render::MapColoring::kBlend);
  render::RenderOptions line = LineOptions(exploration, 1000);
  EXPECT_EQ(line.palette, "0");
  EXPECT_EQ(line.color, render::RenderOptions().color) << "--color and --palette together";
  EXPECT_THROW(exploration.SetPalette(std::nullopt), ifs::Error);
  // The maps' fixed colours leave the palette out, and keep it for later.
  exploration.SetPalette("12");
  exploration.SetColoring(render::MapColoring::kFixed);
  line = LineOptions(exploration, 1000);
  EXPECT_FALSE(line.palette);
  EXPECT_EQ(line.color_by_map, render::MapColoring::kFixed);
  exploration.SetColoring(render::MapColoring::kNone);
  line = LineOptions(exploration, 1000);
  EXPECT_EQ(line.palette, "12");
  exploration.SetPalette(std::nullopt);
  EXPECT_EQ(LineOptions(exploration, 1000).color, (ifs::Rgb{200, 10, 10}));
  // A palette no collection holds is refused, and the settings stay as they were.
  Exploration copy = exploration;
  EXPECT_THROW(copy.SetPalette("no-such-palette"), ifs::Error);
}

TEST(Exploration, ViewsGoBackTheWayTheyCame) {
  Exploration exploration(Small(), false, 1, kPalettes);
  const ifs::Region a{0, 0, 4, 3}, b{1, 1, 2, 1.75};
  EXPECT_FALSE(exploration.Back());
  exploration.SetView(a);
  exploration.SetView(b);
  exploration.Fit();
  EXPECT_TRUE(exploration.Options().fit) << "the fern is fitted as an entry is";
  ASSERT_TRUE(exploration.Back());
  EXPECT_EQ(exploration.Options().view, b);
  ASSERT_TRUE(exploration.Back());
  EXPECT_EQ(exploration.Options().view, a);
  ASSERT_TRUE(exploration.Back());
  EXPECT_FALSE(exploration.Options().view);
  EXPECT_FALSE(exploration.Options().fit) << "the press's own picture";
  EXPECT_FALSE(exploration.Back());
}

TEST(Exploration, ANewEntryStartsFittedAndATwoDimensionalOneIsNotTurned) {
  render::RenderOptions options = Small();
  options.ifs = kPyramid;
  options.rotate = render::Rotation{10, 20, 30};
  Exploration exploration(options, false, 1, kPalettes);
  EXPECT_TRUE(exploration.ThreeD());
  exploration.SetView({0, 0, 1, 0.75});
  exploration.OpenFile(kClassic);
  EXPECT_EQ(exploration.EntryName(), "fern");
  EXPECT_FALSE(exploration.Options().rotate);
  EXPECT_FALSE(exploration.Options().view);
  EXPECT_FALSE(exploration.Back());
  EXPECT_THROW(exploration.SetRotation(render::Rotation{1, 2, 3}), ifs::Error);
  exploration.ChooseEntry(4);
  EXPECT_EQ(LineOptions(exploration, 10).name, "dragon");
}

TEST(Exploration, AMalformedFileIsRefusedWithItsLineAndTheFileBeforeStays) {
  const harness::ScratchFolder folder("explorer-");
  harness::WriteFile(folder.Path("bad.ifs"), "good { 0.5 0 0 0.5 0 0 1 }\nbad { 0.5 0 }\n");
  render::RenderOptions options = Small();
  options.ifs = kClassic;
  Exploration exploration(options, false, 1, kPalettes);
  try {
    exploration.OpenFile(folder.Path("bad.ifs"));
    FAIL() << "a malformed file was opened";
  } catch (const ifs::Error& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with(folder.Path("bad.ifs") + ":2:"))
        << error.what();
  }
  EXPECT_EQ(exploration.File(), kClassic);
  EXPECT_EQ(exploration.Entries().size(), 12u);
}

TEST(Exploration, TheBudgetIsAHundredPointsAPixelUntilSetAndAGivenOneStays) {
  Exploration exploration(Small(), false, 1, kPalettes);
  EXPECT_EQ(exploration.Budget(), 100u * 160 * 120);
  exploration.SetSize({200, 100});
  EXPECT_EQ(exploration.Budget(), 100u * 200 * 100);
  render::RenderOptions given = Small();
  given.points = 5000;
  Exploration fixed(given, true, 1, kPalettes);
  fixed.SetSize({200, 100});
  EXPECT_EQ(fixed.Budget(), 5000u);
  fixed.SetBudgetPerPixel(2.5);
  EXPECT_EQ(fixed.Budget(), 50'000u);
}

TEST(Exploration, AnAttractorWithoutAHullIsShownInAViewOfItsOwn) {
  // A quarter turn (a map that does not contract) with a half-size copy: the attractor is bounded
  // on average, but no hull is found from the maps.
  const harness::ScratchFolder folder("explorer-");
  harness::WriteFile(folder.Path("turn.ifs"),
                     "turn { 0 -1 1 0 0.3 0 0.3\n 0.5 0 0 0.5 0.5 0.5 0.7 }\n");
  render::RenderOptions options = Small();
  options.ifs = folder.Path("turn.ifs");
  const Exploration exploration(options, false, 3, kPalettes);
  const std::shared_ptr<const DrawingSetup> setup = exploration.Setup();
  ASSERT_TRUE(setup->plan.view);
  const render::RenderOptions line = OptionsOf(setup->CommandLine(5000));
  EXPECT_EQ(line.view, setup->plan.view) << "the picture's line names the view it is drawn in";
}

}  // namespace
}  // namespace explorer
