// The rounds' sizes, the status line's numbers, and the saving of a PNG as shown and at another
// size.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "base/shown_text.hpp"
#include "explorer/exploration.hpp"
#include "explorer/frame.hpp"
#include "explorer/png_saving.hpp"
#include "explorer/round_schedule.hpp"
#include "explorer/save_job.hpp"
#include "explorer/status_text.hpp"
#include "explorer/window_icon.hpp"
#include "harness/files.hpp"
#include "tests/explorer/redraw.hpp"
#include "tests/tools/png_file.hpp"

namespace explorer {
namespace {

TEST(RoundSchedule, AShortFirstRoundThenRoundsOfTheirTimeNeverPastTheBudget) {
  const RoundTimes times{std::chrono::microseconds(10'000), std::chrono::microseconds(50'000)};
  // The first round from the guess, 10 ms at 1e8 a second.
  EXPECT_EQ(NextRoundTarget(0, 1'000'000'000, 0, 1e8, 0, true, times), 1'000'000u);
  // Then 50 ms at the pace measured, at most four times the round before.
  EXPECT_EQ(NextRoundTarget(1'000'000, 1'000'000'000, 1e8, 1e6, 1'000'000, false, times),
            5'000'000u);
  EXPECT_EQ(NextRoundTarget(1'000'000, 1'000'000'000, 1e9, 1e6, 1'000'000, false, times),
            5'000'000u);
  EXPECT_EQ(NextRoundTarget(90'000, 100'000'000, 1e9, 1e6, 10'000, false, times), 130'000u);
  EXPECT_EQ(NextRoundTarget(900, 1000, 1e9, 1e6, 1000, false, times), 1000u);
  // A pace that has dropped (a round's own cost counted in it) halves the rounds at most, and
  // never below the least round.
  EXPECT_EQ(NextRoundTarget(1'000'000, 1'000'000'000, 1e3, 1e6, 1'000'000, false, times),
            1'500'000u);
  EXPECT_EQ(NextRoundTarget(0, 1'000'000'000, 1e3, 1e6, 100, false, times), kLeastRoundPoints);
  EXPECT_EQ(NextRoundTarget(0, 0, 0, 1e6, 0, true, times), 0u);
  EXPECT_EQ(NextRoundTarget(0, 10, 0, 1e-9, 0, true, times), 1u)
      << "a round draws a point at least";
}

TEST(StatusText, SaysTheViewAsViewTakesItAndTheCountsGrouped) {
  const std::string text = StatusText({.entry = "dragon",
                                       .view = {-0.1, 0.25, 1e-7, 3},
                                       .points = 1234567,
                                       .budget = 75000000,
                                       .seconds = 0.5,
                                       .state = "drawing"});
  EXPECT_EQ(text,
            "dragon   view -0.1,0.25,1e-07,3   1,234,567 of 75,000,000 points   2.5 M points/s   "
            "drawing");
  EXPECT_EQ(Grouped(0), "0");
  EXPECT_EQ(Grouped(1000), "1,000");
  // The output goes before the palette's comment, where a shell reads it.
  EXPECT_EQ(CopiedCommand("fern-render --seed 1 --palette 7  # palette 7: Bands", "a b"),
            "fern-render --output picture.png --seed 1 --palette 7  # palette 7: Bands");
}

TEST(PngSaving, WritesThePictureWholeOrSaysWhyNot) {
  const harness::ScratchFolder folder("explorer-");
  Frame frame;
  frame.width = 3;
  frame.height = 2;
  frame.bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  const std::unique_ptr<render::PixelRows> rows = RowsOfFrame(frame);
  const std::vector<render::PngText> texts = {{"Comment", "fern-render --seed 1"}};
  EXPECT_EQ(SavePng(folder.Path("a.png"), *rows, texts), "");
  const auto png = fern_render_test::ReadPng(folder.Path("a.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->rgb, frame.bytes);
  EXPECT_EQ(png->texts.at("Comment"), "fern-render --seed 1");
  EXPECT_EQ(folder.Names(), std::set<std::string>{"a.png"}) << "a temporary file was left";
  // A folder in the way, a folder that is not there: a sentence, and nothing written.
  ::mkdir(folder.Path("dir.png").c_str(), 0755);
  EXPECT_EQ(SavePng(folder.Path("dir.png"), *rows, texts),
            "cannot write " + base::Quoted(folder.Path("dir.png")) + ": it is a directory.");
  EXPECT_NE(SavePng(folder.Path("none/b.png"), *rows, texts), "");
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"a.png", "dir.png"}));
}

}  // namespace
}  // namespace explorer

namespace explorer {
namespace {

TEST(SaveJob, APictureSavedAtAnotherSizeIsDrawnAnewToTheSamePointsAPixel) {
  const harness::ScratchFolder folder("explorer-");
  render::RenderOptions options;
  options.ifs = std::string(IFS_FIXTURES) + "/classic.ifs";
  options.name = "koch";
  options.style = render::Style::kDensity;
  options.width = 100;
  options.height = 80;
  options.chains = 16;
  const ifs::PaletteEnvironment palettes{std::string(IFS_FIXTURES) + "/palettes.xml"};
  const Exploration exploration(options, false, 4, palettes);
  std::atomic<bool> done{false};
  // 24,000 points shown on 100 x 80: 3 a pixel, so 60,000 on 200 x 100.
  SaveJob job(*exploration.Setup(), 24'000, {200, 100}, folder.Path("big.png"),
              [&] { done = true; });
  while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(job.Problem(), "");
  const auto png = fern_render_test::ReadPng(folder.Path("big.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 200u);
  EXPECT_EQ(png->height, 100u);
  const std::string& comment = png->texts.at("Comment");
  EXPECT_EQ(explorer_test::OptionsOf(comment).points, 60'000u);
  EXPECT_EQ(png->rgb, explorer_test::Redrawn(comment, palettes)) << comment;
}

}  // namespace
}  // namespace explorer

namespace explorer {
namespace {

TEST(WindowIcon, IsTheInstalledIconPixelForPixel) {
  for (const std::uint32_t size : {16u, 64u}) {
    const auto png = fern_render_test::ReadPng(std::string(FERN_BUILT_ICONS) + "/" +
                                               std::to_string(size) + ".png");
    ASSERT_TRUE(png) << size;
    ASSERT_EQ(png->channels, 4);
    const std::vector<std::uint8_t> pixels = IconPixels(size);
    ASSERT_EQ(pixels.size(), png->values.size());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), png->values.begin())) << size;
    EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v != 0; }));
  }
}

}  // namespace
}  // namespace explorer
