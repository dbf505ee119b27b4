// The cost of drawing the fern, against a floor measured in the same run: the same arithmetic and
// generator written out in one loop that stores into a plain byte array, with the rounding as the
// single x87 instruction it needs. Prints our times as ratios to the floor.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/best_runs.hpp"
#include "fern/engine/two_thread_chain.hpp"
#include "fern/memory_canvas.hpp"
#include "fern/press.hpp"
#include "harness/process.hpp"
#include "render/drawing.hpp"
#include "render/fern_group.hpp"
#include "render/threads.hpp"

namespace {

constexpr std::int32_t kWidth = 624;
constexpr std::int32_t kHeight = 592;
constexpr std::uint32_t kSeed = 1;
constexpr std::int64_t kDrawingPoints = 400'000;
constexpr std::int64_t kRenderPoints = 20'000'000;
constexpr std::int64_t kScalingChains = 64;
// The scaling over threads draws ten times the points of the other rows: 20,000,000 points take
// some 20 ms on 8 threads, of which starting the threads and filling their caches take about one.
constexpr std::int64_t kScalingPoints = 200'000'000;

inline std::int64_t RoundToNearestEven(long double v) {
  std::int64_t result;
  asm("fistpll %0" : "=m"(result) : "t"(v) : "st");
  return result;
}

// The floor: everything the drawing must do, with nothing between the steps.
void FloorLoop(std::uint8_t* pixels, std::uint64_t points) {
  std::mt19937 generator(kSeed);
  const std::int32_t cx = kWidth / 2, h = kHeight - 40;
  const std::int32_t scale = static_cast<std::int32_t>(h * 0.1L);
  double x = 1.0, y = 0.0;
  for (std::uint64_t i = 0; i < points; ++i) {
    const double r = static_cast<double>(generator()) * 0x1p-32;
    const long double lx = x, ly = y;
    if (r <= 0.85L) {
      x = static_cast<double>(0.84L * lx - 0.045L * ly);
      y = static_cast<double>(0.045L * lx + 0.86L * ly + 1.6L);
    } else if (r <= 0.92L) {
      x = static_cast<double>(0.25 * lx - 0.26L * ly);
      y = static_cast<double>(0.23L * lx + 0.25 * ly + 1.6L);
    } else if (r <= 0.99L) {
      x = static_cast<double>(-0.135L * lx + 0.28L * ly);
      y = static_cast<double>(0.26L * lx + 0.245L * ly + 0.44L);
    } else {
      x = 0.0;
      y = static_cast<double>(0.16L * ly);
    }
    const auto px =
        static_cast<std::int32_t>(cx + RoundToNearestEven(scale * static_cast<long double>(x)));
    const auto py =
        static_cast<std::int32_t>(h - RoundToNearestEven(scale * static_cast<long double>(y)) + 35);
    if (static_cast<std::uint32_t>(px) < static_cast<std::uint32_t>(kWidth) &&
        static_cast<std::uint32_t>(py) < static_cast<std::uint32_t>(kHeight)) {
      pixels[static_cast<std::size_t>(py) * kWidth + static_cast<std::size_t>(px)] = 1;
    }
  }
}

void BM_Floor(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  for (auto _ : state) {
    FloorLoop(pixels.data(), static_cast<std::uint64_t>(state.range(0)));
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
}

// The pixels of the chains of a set on the calling thread, a lone chain's arithmetic on a second
// thread where `side_thread` says so; keep_going as render::DrawFernGroups takes it.
template <class Sink, class KeepGoing>
void DrawSet(const fern::DrawingGeometry& geometry, const base::ChainShare& set, bool side_thread,
             Sink&& sink, KeepGoing&& keep_going) {
  if (side_thread && set.chains == 1) {
    fern::FernChain chain(set.seed);
    std::uint64_t drawn = 0;
    fern::RunChainOnTwoThreads(chain, set.points, [&](std::span<const fern::FernPoint> points) {
      geometry.PixelsFor(points, sink);
      drawn += points.size();
      return keep_going(drawn);
    });
    return;
  }
  render::ChainPool<render::FernChainGroup> pool({}, set, 1);
  pool.SetRound(set.points);
  render::DrawFernGroups(geometry, pool, sink, keep_going);
}

// The picture fern-render keeps, one byte a pixel, lit by the chains of a set: range(0) points in
// range(1) chains, a lone chain's own computation on a second thread where range(2) is 1.
void BM_Chains(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  std::uint8_t* const picture = pixels.data();
  const fern::DrawingGeometry geometry = fern::DrawingGeometry::For(kWidth, kHeight);
  const auto chains = static_cast<std::uint32_t>(state.range(1));
  const base::ChainShare set{kSeed, static_cast<std::uint64_t>(state.range(0)), chains};
  for (auto _ : state) {
    DrawSet(
        geometry, set, state.range(2) == 1,
        [picture](fern::PixelPosition p) {
          if (static_cast<std::uint32_t>(p.x) < static_cast<std::uint32_t>(kWidth) &&
              static_cast<std::uint32_t>(p.y) < static_cast<std::uint32_t>(kHeight)) {
            picture[static_cast<std::size_t>(p.y) * kWidth + static_cast<std::size_t>(p.x)] = 1;
          }
        },
        [](std::uint64_t) { return true; });
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
}

template <class Canvas>
void BM_Draw(benchmark::State& state) {
  Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    fern::DrawFernPoints(canvas, kWidth, kHeight, kSeed,
                         static_cast<std::uint64_t>(state.range(0)));
    benchmark::DoNotOptimize(&canvas);
    benchmark::ClobberMemory();
  }
}

// The whole fern-render process: start, drawing, PNG encoding, writing and renaming the file.
void BM_FernRenderProcess(benchmark::State& state) {
  const std::filesystem::path output =
      std::filesystem::temp_directory_path() / ("fern_bench_" + std::to_string(getpid()) + ".png");
  const harness::Launch render{
      .command = {FERN_RENDER_PATH, "--seed", "1", "--points", std::to_string(state.range(0)),
                  "--output", output.string()},
      .output = {harness::Output::kDiscarded},
      .error = {harness::Output::kInherited}};
  for (auto _ : state) {
    harness::Process process(render);
    if (!process.WaitForExit(std::chrono::minutes(10)).Exited(0)) {
      state.SkipWithError("fern-render failed");
      break;
    }
  }
  std::filesystem::remove(output);
}

// fern-render's drawing of the fern, the picture made and drawn: range(0) points in range(1)
// chains on range(2) threads, 0 for the processors available, as fern-render's default.
void BM_RenderDrawing(benchmark::State& state) {
  render::Plan plan;
  plan.chains = {kSeed, static_cast<std::uint64_t>(state.range(0)),
                 static_cast<std::uint32_t>(state.range(1))};
  plan.threads = state.range(2) > 0 ? static_cast<std::uint32_t>(state.range(2))
                                    : render::ProcessorsAvailable();
  for (auto _ : state) {
    render::Drawing drawing(plan);
    drawing.DrawTo(plan.chains.points);
    benchmark::DoNotOptimize(&drawing.GetPicture());
  }
}

// What this machine gives threads that share nothing: range(0) threads, each drawing pictures of
// 64 chains of its own for a fixed time, their points counted. On a machine whose processors are
// alike and idle, T threads draw T times the points of one; where some run slower (a neighbour at
// work on a shared host, cores of two kinds), this is the most that sharing out any drawing among
// T threads can give.
void BM_IndependentDrawings(benchmark::State& state) {
  const auto thread_count = static_cast<std::size_t>(state.range(0));
  const fern::DrawingGeometry geometry = fern::DrawingGeometry::For(kWidth, kHeight);
  const base::ChainShare set{kSeed, 64 * render::FernChainGroup::kSegmentPoints, 64};
  constexpr auto kDrawingTime = std::chrono::milliseconds(400);
  double points_per_second = 0;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::vector<std::uint64_t> points(thread_count);
    std::vector<std::thread> threads;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t t = 0; t < thread_count; ++t) {
      threads.emplace_back([&, t] {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
        std::uint8_t* const picture = pixels.data();
        std::uint64_t before = 0;
        while (!stop.load(std::memory_order_relaxed)) {
          DrawSet(
              geometry, set, false,
              [picture](fern::PixelPosition p) {
                if (static_cast<std::uint32_t>(p.x) < static_cast<std::uint32_t>(kWidth) &&
                    static_cast<std::uint32_t>(p.y) < static_cast<std::uint32_t>(kHeight)) {
                  picture[static_cast<std::size_t>(p.y) * kWidth + static_cast<std::size_t>(p.x)] =
                      1;
                }
              },
              [&](std::uint64_t drawn) {
                points[t] = before + drawn;
                return !stop.load(std::memory_order_relaxed);
              });
          before = points[t];
        }
      });
    }
    std::this_thread::sleep_for(kDrawingTime);
    stop = true;
    for (std::thread& thread : threads) thread.join();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::uint64_t total = 0;
    for (const std::uint64_t p : points) total += p;
    points_per_second = static_cast<double>(total) / elapsed.count();
  }
  state.counters["points_per_second"] = points_per_second;
}

// The thread counts of the scaling: powers of two, then the processors available.
std::vector<std::int64_t> ScalingThreads() {
  const auto available = static_cast<std::int64_t>(render::ProcessorsAvailable());
  std::vector<std::int64_t> threads;
  for (std::int64_t t = 1; t < available; t *= 2) threads.push_back(t);
  threads.push_back(available);
  return threads;
}

BENCHMARK(BM_Floor)->Arg(kDrawingPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)->Arg(kRenderPoints)->MinTime(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chains)
    ->Args({kRenderPoints, 1, 1})
    ->Args({kRenderPoints, 1, 0})
    ->Args({kRenderPoints, 64, 0})
    ->MinTime(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderDrawing)
    ->Args({kRenderPoints, 1, 0})
    ->Args({kRenderPoints, 1, 1})
    ->Args({kRenderPoints, kScalingChains, 1})
    ->Args({kRenderPoints, kScalingChains, 8})
    ->MinTime(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw<fern::MemoryCanvas>)->Arg(kDrawingPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw<fern::IndexedCanvas>)->Arg(kDrawingPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FernRenderProcess)
    ->Arg(kRenderPoints)
    ->MinTime(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

const double* TimeOf(const BestRunsReporter& reporter, const std::string& prefix) {
  return BestRunsReporter::Find(reporter.times, prefix);
}

void PrintRatio(const BestRunsReporter& reporter, const std::string& name, const std::string& floor,
                double goal) {
  const double* ours = TimeOf(reporter, name);
  const double* base = TimeOf(reporter, floor);
  if (ours == nullptr || base == nullptr) return;
  const double ratio = *ours / *base;
  std::printf("%-44s %5.3fx %s (goal %.2fx)%s\n", name.c_str(), ratio, floor.c_str(), goal,
              ratio <= goal ? "" : "  MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const std::int64_t threads : ScalingThreads()) {
    benchmark::RegisterBenchmark("BM_RenderDrawing", BM_RenderDrawing)
        ->Args({kScalingPoints, kScalingChains, threads})
        ->MinTime(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_IndependentDrawings", BM_IndependentDrawings)
        ->Arg(threads)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  BestRunsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string drawing = "/" + std::to_string(kDrawingPoints);
  const std::string render = "/" + std::to_string(kRenderPoints);
  std::printf("\n");
  PrintRatio(reporter, "BM_Draw<fern::MemoryCanvas>" + drawing, "BM_Floor" + drawing, 1.15);
  PrintRatio(reporter, "BM_Draw<fern::IndexedCanvas>" + drawing, "BM_Floor" + drawing, 1.15);
  PrintRatio(reporter, "BM_FernRenderProcess" + render, "BM_Floor" + render, 1.25);
  PrintRatio(reporter, "BM_Chains" + render + "/1/1", "BM_Floor" + render, 0.35);
  PrintRatio(reporter, "BM_Chains" + render + "/1/0", "BM_Floor" + render, 0.5);
  PrintRatio(reporter, "BM_Chains" + render + "/64/0", "BM_Floor" + render, 0.25);
  PrintRatio(reporter, "BM_Chains" + render + "/64/0", "BM_Chains" + render + "/1/0", 0.5);
  const std::string drawing_of = "BM_RenderDrawing" + render;
  PrintRatio(reporter, drawing_of + "/1/0", "BM_Floor" + render, 0.35);
  PrintRatio(reporter, drawing_of + "/1/1", "BM_Floor" + render, 0.5);
  PrintRatio(reporter, drawing_of + "/64/1", "BM_Floor" + render, 0.25);
  PrintRatio(reporter, drawing_of + "/64/1", drawing_of + "/1/1", 0.5);
  const std::string chains = "/" + std::to_string(kScalingChains) + "/";
  if (const double* one = TimeOf(reporter, drawing_of + chains + "1")) {
    if (const double* eight = TimeOf(reporter, drawing_of + chains + "8")) {
      std::printf("%-44s %5.2fx as fast as 1 thread\n", (drawing_of + chains + "8").c_str(),
                  *one / *eight);
    }
  }
  const std::string scaling = "BM_RenderDrawing/" + std::to_string(kScalingPoints) + chains;
  for (const std::int64_t threads : ScalingThreads()) {
    const double* one = TimeOf(reporter, scaling + "1");
    const double* many = TimeOf(reporter, scaling + std::to_string(threads));
    if (one == nullptr || many == nullptr) continue;
    const double ours = *one / *many;
    std::printf("%-44s %5.2fx as fast as 1 thread%s", (scaling + std::to_string(threads)).c_str(),
                ours, threads == 8 && ours < 7 ? "  MISSED (goal 7x)" : "");
    const double* rate_one = BestRunsReporter::Find(reporter.rates, "BM_IndependentDrawings/1");
    const double* rate_many =
        BestRunsReporter::Find(reporter.rates, "BM_IndependentDrawings/" + std::to_string(threads));
    if (rate_one != nullptr && rate_many != nullptr) {
      const double machine = *rate_many / *rate_one;
      std::printf("; independent threads %5.2fx, so %3.0f %% of what they give", machine,
                  100 * ours / machine);
    }
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
