// The explorer's drawing against fern-render's for the same plan: the points a second of a live
// drawing (its rounds and the frame shaded after each) against one DrawTo of the whole budget,
// which is fern-render's drawing, the two taken in turn round after round so that both see the
// same machine; and the time a Stop takes, from the cancel to the drawing's thread ended.
// Usage: bench_explorer_pace DEFINITIONS PALETTES [ROUNDS]

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "explorer/exploration.hpp"
#include "explorer/live_drawing.hpp"
#include "render/drawing.hpp"
#include "render/threads.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// fern-render's drawing of the whole budget at once.
double OneShot(const explorer::DrawingSetup& setup) {
  const auto start = Clock::now();
  render::Drawing drawing(setup.plan);
  drawing.DrawTo(setup.plan.chains.points);
  return Seconds(Clock::now() - start);
}

// The explorer's, from its start to the last round drawn, the picture made as for fern-render.
double Live(const std::shared_ptr<const explorer::DrawingSetup>& setup, int& frames) {
  std::mutex mutex;
  std::condition_variable over;
  frames = 0;
  const auto start = Clock::now();
  // The pace of the drawing before, as the window starts each drawing with it.
  static double pace = 20e6;
  explorer::LiveDrawing drawing(
      setup,
      [&] {
        const std::lock_guard lock(mutex);
        ++frames;
        over.notify_all();
      },
      pace);
  const double made = Seconds(Clock::now() - start);
  std::unique_lock lock(mutex);
  over.wait(lock, [&] { return drawing.GetState() != explorer::LiveDrawing::State::kDrawing; });
  const double seconds = made + drawing.LatestFrame()->seconds;
  if (drawing.Rate() > 0) pace = drawing.Rate();
  lock.unlock();
  drawing.Stop();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DEFINITIONS PALETTES [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string file = argv[1];
  const ifs::PaletteEnvironment palettes{std::string(argv[2])};
  const int rounds = argc > 3 ? std::stoi(argv[3]) : 7;
  const std::uint32_t processors = render::ProcessorsAvailable();
  struct Case {
    const char* name;
    render::RenderOptions options;
  };
  std::vector<Case> cases(4);
  cases[0].name = "fern, points (the press)";
  cases[1].name = "fern, density";
  cases[1].options.style = render::Style::kDensity;
  cases[2].name = "dragon, density";
  cases[2].options.ifs = file;
  cases[2].options.name = "dragon";
  cases[2].options.style = render::Style::kDensity;
  cases[3].name = "crystal, density, blend";
  cases[3].options = cases[2].options;
  cases[3].options.name = "crystal";
  cases[3].options.palette = "7";
  cases[3].options.color_by_map = render::MapColoring::kBlend;
  // The default budget, and ten times as much, where the first round counts for less.
  for (const double per_pixel : {100.0, 1000.0}) {
    std::printf("1000 x 750, %.0f points a pixel, %u chains on %u threads; medians of %d rounds\n",
                per_pixel, 8 * processors, processors, rounds);
    std::printf("  %-26s %12s %12s %7s %8s\n", "plan", "fern-render", "explorer", "ratio",
                "frames");
    for (Case& c : cases) {
      c.options.width = 1000;
      c.options.height = 750;
      c.options.chains = 8 * processors;
      explorer::Exploration exploration(c.options, false, 1, palettes);
      exploration.SetBudgetPerPixel(per_pixel);
      const std::shared_ptr<const explorer::DrawingSetup> setup = exploration.Setup();
      const double points = static_cast<double>(setup->plan.chains.points);
      std::vector<double> one, live, ratios, frame_counts;
      for (int r = 0; r < rounds; ++r) {
        const double a = OneShot(*setup);
        int frames = 0;
        const double b = Live(setup, frames);
        one.push_back(points / a / 1e6);
        live.push_back(points / b / 1e6);
        ratios.push_back(a / b);
        frame_counts.push_back(frames);
      }
      std::printf("  %-26s %8.1f M/s %8.1f M/s %7.3f %8.0f\n", c.name, Median(one), Median(live),
                  Median(ratios), Median(frame_counts));
    }
  }

  // A Stop in the middle of a drawing of minutes: the cancel reaches every thread of the round.
  render::RenderOptions options;
  options.ifs = file;
  options.name = "dragon";
  options.style = render::Style::kDensity;
  options.width = 1000;
  options.height = 750;
  options.chains = 8 * processors;
  options.points = 10'000'000'000;
  const explorer::Exploration exploration(options, true, 1, palettes);
  std::vector<double> stops;
  for (int r = 0; r < 20; ++r) {
    explorer::LiveDrawing drawing(exploration.Setup(), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 7 * r));
    const auto start = Clock::now();
    drawing.Stop();
    stops.push_back(Seconds(Clock::now() - start) * 1e3);
  }
  std::printf(
      "stop, cancel to thread ended: median %.2f ms, most %.2f ms of 20 (goal: within 20 ms)\n",
      Median(stops), *std::max_element(stops.begin(), stops.end()));
}
