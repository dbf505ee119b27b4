// A live drawing: every frame on the way is the picture that fern-render draws for the frame's
// command line, the last one at the budget; a stop ends it at once with a picture of its own
// points; an entry whose points leave the finite numbers ends in a failure that says so.

#include "explorer/live_drawing.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>

#include "explorer/exploration.hpp"
#include "harness/files.hpp"
#include "ifs/error.hpp"
#include "tests/explorer/redraw.hpp"

namespace explorer {
namespace {

const std::string kClassic = std::string(IFS_FIXTURES) + "/classic.ifs";
const ifs::PaletteEnvironment kPalettes{std::string(IFS_FIXTURES) + "/palettes.xml"};

// Short rounds, growing at most fourfold from a first one of a few thousand points, so that a
// small picture still takes several.
constexpr RoundTimes kShortRounds{std::chrono::microseconds(500), std::chrono::microseconds(5000)};

Exploration ExplorationOf(render::RenderOptions options) {
  options.width = 120;
  options.height = 90;
  options.points = 400'000;
  options.chains = 24;
  options.threads = 4;
  return Exploration(options, true, 11, kPalettes);
}

// Every frame of a drawing to its end.
std::vector<std::shared_ptr<const Frame>> Frames(const Exploration& exploration) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::shared_ptr<const Frame>> frames;
  LiveDrawing* live = nullptr;
  LiveDrawing drawing(
      exploration.Setup(),
      [&] {
        const std::lock_guard lock(mutex);
        if (live != nullptr && live->LatestFrame() &&
            (frames.empty() || frames.back() != live->LatestFrame())) {
          frames.push_back(live->LatestFrame());
        }
        changed.notify_all();
      },
      50e6, kShortRounds);
  {
    std::unique_lock lock(mutex);
    live = &drawing;
    changed.wait(lock, [&] { return drawing.GetState() != LiveDrawing::State::kDrawing; });
  }
  drawing.Stop();
  EXPECT_EQ(drawing.GetState(), LiveDrawing::State::kDone) << drawing.Failure();
  if (frames.empty() || frames.back() != drawing.LatestFrame())
    frames.push_back(drawing.LatestFrame());
  return frames;
}

TEST(LiveDrawing, EveryFrameIsThePictureOfItsCommandLineAndTheLastIsTheBudgets) {
  struct Case {
    const char* name;
    render::RenderOptions options;
  };
  std::vector<Case> cases(4);
  cases[0].name = "the fern as the press draws it";
  cases[1].name = "an entry's points, fitted";
  cases[1].options.ifs = kClassic;
  cases[1].options.name = "dragon";
  cases[2].name = "an entry's density, blended from a palette, in a view";
  cases[2].options = cases[1].options;
  cases[2].options.name = "crystal";
  cases[2].options.style = render::Style::kDensity;
  cases[2].options.palette = "7";
  cases[2].options.color_by_map = render::MapColoring::kBlend;
  cases[2].options.view = ifs::Region{-0.5, -0.4, 0.6, 0.7};
  cases[3].name = "the fern's density, supersampled";
  cases[3].options.style = render::Style::kDensity;
  cases[3].options.supersample = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Exploration exploration = ExplorationOf(c.options);
    const std::vector<std::shared_ptr<const Frame>> frames = Frames(exploration);
    ASSERT_GE(frames.size(), 3u) << "too few rounds to show the way";
    EXPECT_EQ(frames.back()->points, 400'000u);
    std::set<std::uint64_t> points;
    for (const auto& frame : {frames.front(), frames[frames.size() / 2], frames.back()}) {
      const std::string line = frame->setup->CommandLine(frame->points);
      EXPECT_EQ(frame->bytes, explorer_test::Redrawn(line, kPalettes)) << line;
      points.insert(frame->points);
    }
    EXPECT_EQ(points.size(), 3u) << "the frames compared are not three stages of the drawing";
  }
}

TEST(LiveDrawing, AStopEndsTheDrawingWithAPictureOfItsOwnPoints) {
  render::RenderOptions options;
  options.ifs = kClassic;
  options.name = "tree";
  Exploration exploration = ExplorationOf(options);
  exploration.SetBudgetPerPixel(1e6);  // a drawing of minutes
  std::atomic<int> frames{0};
  LiveDrawing drawing(exploration.Setup(), [&] { ++frames; });
  while (frames.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  drawing.Stop();
  EXPECT_EQ(drawing.GetState(), LiveDrawing::State::kStopped);
  const std::shared_ptr<const Frame> last = drawing.LatestFrame();
  ASSERT_TRUE(last);
  EXPECT_LT(last->points, exploration.Budget());
  EXPECT_EQ(last->bytes, explorer_test::Redrawn(last->setup->CommandLine(last->points), kPalettes));
}

TEST(LiveDrawing, AnEntryWhosePointsLeaveTheFiniteNumbersSaysSo) {
  const harness::ScratchFolder folder("explorer-");
  const std::string file = folder.Path("runaway.ifs");
  harness::WriteFile(file, "runaway { 3 0 0 3 1 1 1 }\n");
  render::RenderOptions options;
  options.ifs = file;
  // Fitted, the view is measured on its points, which fail at once.
  EXPECT_THROW(ExplorationOf(options).Setup(), ifs::Error);
  // In a view of its own, the drawing starts and its first round fails.
  options.view = ifs::Region{-1, -1, 1, 1};
  const Exploration in_view = ExplorationOf(options);
  std::atomic<bool> over{false};
  LiveDrawing drawing(in_view.Setup(), [&] { over = true; });
  while (drawing.GetState() == LiveDrawing::State::kDrawing) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(drawing.GetState(), LiveDrawing::State::kFailed);
  EXPECT_NE(drawing.Failure().find("finite"), std::string::npos) << drawing.Failure();
  EXPECT_FALSE(drawing.LatestFrame());
}

}  // namespace
}  // namespace explorer
