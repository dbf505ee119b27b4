// A drawing from its plan: the same picture drawn at once, in rounds and on any number of threads;
// a drawing cancelled from another thread; the failure of an entry's first failing chain.

#include "render/drawing.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ifs/definition_file.hpp"
#include "ifs/definition_file_reader.hpp"
#include "ifs/error.hpp"
#include "render/picture_rows.hpp"

namespace render {
namespace {

const std::vector<ifs::Entry> kClassic = ifs::ParseDefinitionFile(
    ifs::ReadDefinitionFile(std::string(IFS_FIXTURES) + "/classic.ifs"), "classic.ifs");

// Gives a reference into kClassic, not a copy, so its address can be kept in a Plan for the whole
// run.
const ifs::Entry& Classic(std::string_view name) {
  for (const ifs::Entry& entry : kClassic) {
    if (entry.name == name) return entry;
  }
  throw std::invalid_argument("no such entry");
}

// The picture's pixels as the PNG writer takes them.
std::vector<std::uint8_t> Bytes(const Drawing& drawing, const Plan& plan) {
  const std::unique_ptr<PixelRows> rows = RowsOf(drawing.GetPicture(), plan.shading);
  const std::size_t row_bytes = static_cast<std::size_t>(rows->Width()) * rows->PixelBytes();
  std::vector<std::uint8_t> bytes(row_bytes * static_cast<std::size_t>(rows->Height()));
  for (std::int32_t y = 0; y < rows->Height(); ++y) {
    rows->ReadPixels(y, 0, rows->Width(), bytes.data() + row_bytes * static_cast<std::size_t>(y));
  }
  return bytes;
}

// Works on its own copy of the plan, so the thread count and extent set here do not reach the next
// call. `rounds` holds running totals, not increments, and must end at plan.chains.points for the
// PointsDrawn check to hold.
std::vector<std::uint8_t> Drawn(Plan plan, std::uint32_t threads,
                                const std::vector<std::uint64_t>& rounds) {
  plan.threads = threads;
  // Of the cases compared here only the dragon is measured: the crystal brings its view and the
  // fern has no entry.
  if (plan.entry != nullptr && !plan.view) plan.extent = MeasureExtent(plan);
  Drawing drawing(plan);
  for (const std::uint64_t points : rounds) EXPECT_TRUE(drawing.DrawTo(points));
  EXPECT_EQ(drawing.PointsDrawn(), plan.chains.points);
  return Bytes(drawing, plan);
}

// 200'003 points do not split evenly over 37, 9, 6 or 5 chains: 37 get 5405 each with 18 left
// over, so chains of unequal length are compared too.
Plan PlanOf(const ifs::Entry* entry, Style style, std::uint32_t chains) {
  Plan plan;
  plan.entry = entry;
  plan.style = style;
  plan.width = 160;
  plan.height = 150;
  plan.chains = {5, 200'003, chains};
  return plan;
}

TEST(Drawing, RoundsAndThreadsDrawThePictureOfOneDrawing) {
  struct Case {
    const char* name;
    Plan plan;
  };
  std::vector<Case> cases = {
      {"the fern's points, a lone chain", PlanOf(nullptr, Style::kPoints, 1)},
      {"the fern's points, many chains", PlanOf(nullptr, Style::kPoints, 37)},
      {"the fern's density", PlanOf(nullptr, Style::kDensity, 9)},
      {"the fern's density in samples, by map", PlanOf(nullptr, Style::kDensity, 9)},
      {"an entry's points", PlanOf(&Classic("dragon"), Style::kPoints, 6)},
      {"an entry's density by map, in a view", PlanOf(&Classic("crystal"), Style::kDensity, 5)},
  };
  // These settings go by position in `cases`, so a case inserted or moved above must shift the
  // indices with it.
  cases[3].plan.supersample = 3;
  cases[3].plan.coloring = MapColoring::kFixed;
  cases[5].plan.coloring = MapColoring::kFixed;
  cases[5].plan.view = ifs::Region{-1, -1, 2, 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t n = c.plan.chains.points;
    const std::vector<std::uint8_t> at_once = Drawn(c.plan, 1, {n});
    // With n = 200'003 the totals are 0, 1, 28571, 66667, 66667, 200002 and 200003: an empty
    // round, a repeated one and a last round of a single point must all succeed and leave the same
    // bytes.
    EXPECT_EQ(Drawn(c.plan, 1, {0, 1, n / 7, n / 3, n / 3, n - 1, n}), at_once);
    EXPECT_EQ(Drawn(c.plan, 4, {n / 5, n / 2, n}), at_once);
    EXPECT_EQ(Drawn(c.plan, 3, {n}), at_once);
  }
}

TEST(Drawing, ACancelFromAnotherThreadEndsTheDrawingInProgress) {
  for (const ifs::Entry* entry : {static_cast<const ifs::Entry*>(nullptr), &Classic("fern")}) {
    SCOPED_TRACE(entry == nullptr ? "the fern" : "an entry");
    Plan plan = PlanOf(entry, Style::kDensity, 16);
    // Far more points than 50 ms can draw, so the cancel lands while DrawTo is at work. DrawTo
    // holds its caller until then, which is why Cancel comes from a second thread.
    plan.chains.points = 10'000'000'000;
    plan.view = ifs::Region{-3, 0, 3, 10};
    plan.threads = 4;
    Drawing drawing(plan);
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      drawing.Cancel();
    });
    EXPECT_FALSE(drawing.DrawTo(plan.chains.points));
    canceller.join();
    EXPECT_FALSE(drawing.DrawTo(plan.chains.points)) << "a cancelled drawing went on";
  }
}

// Of many chains that fail, on any number of threads, the failure told is the first chain's.
TEST(Drawing, AnEntrysFailureIsItsFirstFailingChains) {
  // One map halves with probability 0.4, the other doubles with 0.6, so a point gains about 0.2
  // doublings a step. Each of the 24 chains has 125'000 points, about 25'000 doublings, far past
  // the 1024 or so that a double can hold.
  const std::vector<ifs::Entry> grow =
      ifs::ParseDefinitionFile("grow { 0.5 0 0 0.5 0 0 0.4  2 0 0 2 1 1 0.6 }", "g.ifs");
  std::string first;
  for (const std::uint32_t threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    Plan plan = PlanOf(&grow[0], Style::kDensity, 24);
    plan.chains.points = 3'000'000;
    plan.view = ifs::Region{0, 0, 1, 1};
    plan.threads = threads;
    Drawing drawing(plan);
    try {
      drawing.DrawTo(plan.chains.points);
      ADD_FAILURE() << "no chain failed";
    } catch (const ifs::Error& error) {
      // The run on one thread sets the message that the runs on 3 and 8 threads must repeat.
      if (first.empty()) first = error.what();
      EXPECT_EQ(error.what(), first);
    }
  }
  EXPECT_NE(first.find("leave the finite numbers"), std::string::npos) << first;
}

}  // namespace
}  // namespace render
