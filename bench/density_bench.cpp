// The drawing of density pictures as fern-render makes them, the picture drawn and nothing after
// it (no shading, no PNG): a definition file's fern against the program's own, the large picture
// against the small one, eight threads against one. Prints the ratios against the goals after
// the usual table, from the best of each benchmark's repetitions:
//   build/bin/density_bench --benchmark_repetitions=3
// Run it pinned to idle processors (taskset -c with nine of them or more), nothing else heavy
// running.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/best_runs.hpp"
#include "ifs/catalogue.hpp"
#include "ifs/definition_file.hpp"
#include "ifs/definition_file_reader.hpp"
#include "ifs/density_picture.hpp"
#include "ifs/staged_counts.hpp"
#include "render/drawing.hpp"

namespace {

constexpr std::uint32_t kSeed = 1;

const ifs::Entry& Fern() {
  static const std::vector<ifs::Entry> entries =
      ifs::ParseDefinitionFile(ifs::ReadDefinitionFile(IFS_FERN_FILE), IFS_FERN_FILE);
  return ifs::SelectEntry(entries, "fern", IFS_FERN_FILE);
}

enum Whose : std::int64_t { kProgram = 0, kFile = 1 };

// range(0): whose fern; range(1): the picture's side; range(2): points; range(3): chains;
// range(4): threads; range(5): 1 for points in place of density.
render::Plan PlanOf(const benchmark::State& state) {
  render::Plan plan;
  if (state.range(0) == kFile) {
    plan.entry = &Fern();
    plan.extent = render::HullExtent(plan);
  }
  plan.style = state.range(5) == 1 ? render::Style::kPoints : render::Style::kDensity;
  plan.width = plan.height = static_cast<std::uint32_t>(state.range(1));
  plan.chains = {kSeed, static_cast<std::uint64_t>(state.range(2)),
                 static_cast<std::uint32_t>(state.range(3))};
  plan.threads = static_cast<std::uint32_t>(state.range(4));
  return plan;
}

void BM_Drawing(benchmark::State& state) {
  const render::Plan plan = PlanOf(state);
  for (auto _ : state) {
    render::Drawing drawing(plan);
    drawing.DrawTo(plan.chains.points);
    benchmark::DoNotOptimize(&drawing.GetPicture());
  }
  state.SetItemsProcessed(state.iterations() * state.range(2));
}

constexpr std::int64_t kPoints = 100'000'000;

// The counting of a drawing with no chain before it: range(0) threads each count their share of
// kPoints hits, spread evenly at random over a 4,000 x 4,000 picture, into counts of their own as
// a density drawing does. What the memory allows the drawing at most, on one thread and on many.
void BM_CountingAlone(benchmark::State& state) {
  const auto threads = static_cast<std::uint32_t>(state.range(0));
  ifs::DensityPicture picture(ifs::SampleGrid(4000, 4000, 1));
  // A million samples a thread, used again and again: drawn at random once, outside the timing.
  std::vector<std::vector<std::uint32_t>> samples(threads);
  for (std::uint32_t t = 0; t < threads; ++t) {
    std::mt19937 random(t + 1);
    samples[t].resize(std::size_t{1} << 20);
    for (std::uint32_t& sample : samples[t]) {
      sample = static_cast<std::uint32_t>(random() % picture.SampleCount());
    }
  }
  for (auto _ : state) {
    std::vector<std::thread> running;
    for (std::uint32_t t = 0; t < threads; ++t) {
      running.emplace_back([&, t] {
        ifs::StagedCounts counts(picture, threads > 1);
        const std::uint64_t share = kPoints / threads;
        constexpr std::size_t kPiece = 512;
        for (std::uint64_t done = 0; done < share; done += kPiece) {
          counts.CountAll(samples[t].data() + done % samples[t].size(), kPiece);
        }
        benchmark::DoNotOptimize(counts.Left().data());
      });
    }
    for (std::thread& thread : running) thread.join();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

std::string Name(Whose whose, std::int64_t side, std::int64_t chains, std::int64_t threads,
                 std::int64_t points_style = 0) {
  return "BM_Drawing/" + std::to_string(whose) + "/" + std::to_string(side) + "/" +
         std::to_string(kPoints) + "/" + std::to_string(chains) + "/" + std::to_string(threads) +
         "/" + std::to_string(points_style) + "/iterations:1/real_time";
}

void PrintRatio(const BestRunsReporter& reporter, const char* what, const std::string& ours,
                const std::string& base, double goal, bool at_least = false) {
  const auto a = reporter.times.find(ours), b = reporter.times.find(base);
  if (a == reporter.times.end() || b == reporter.times.end()) return;
  const double ratio = at_least ? b->second / a->second : a->second / b->second;
  const bool met = at_least ? ratio >= goal : ratio <= goal;
  std::printf("%-58s %6.3fx (goal %s %.2fx)%s\n", what, ratio, at_least ? ">=" : "<=", goal,
              met ? "" : "  MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  struct Row {
    Whose whose;
    std::int64_t side, chains, threads, points_style;
  };
  const std::vector<Row> rows = {
      {kProgram, 1000, 1, 1, 0}, {kFile, 1000, 1, 1, 0},    {kProgram, 1000, 1, 1, 1},
      {kFile, 1000, 1, 1, 1},    {kProgram, 1000, 8, 1, 0}, {kFile, 1000, 8, 1, 0},
      {kFile, 4000, 8, 1, 0},    {kProgram, 4000, 8, 1, 0}, {kFile, 4000, 8, 8, 0},
      {kFile, 4000, 64, 1, 0},   {kFile, 4000, 64, 8, 0},   {kProgram, 4000, 64, 1, 0},
      {kProgram, 4000, 64, 8, 0}};
  for (const Row& row : rows) {
    benchmark::RegisterBenchmark("BM_Drawing", BM_Drawing)
        ->Args({row.whose, row.side, kPoints, row.chains, row.threads, row.points_style})
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  for (const std::int64_t threads : {1, 8}) {
    benchmark::RegisterBenchmark("BM_CountingAlone", BM_CountingAlone)
        ->Arg(threads)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  BestRunsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  PrintRatio(reporter, "file's fern / program's fern, density, 1 chain", Name(kFile, 1000, 1, 1),
             Name(kProgram, 1000, 1, 1), 1.3);
  PrintRatio(reporter, "file's fern / program's fern, points, 1 chain", Name(kFile, 1000, 1, 1, 1),
             Name(kProgram, 1000, 1, 1, 1), 1.3);
  PrintRatio(reporter, "file's fern / program's fern, density, 8 chains", Name(kFile, 1000, 8, 1),
             Name(kProgram, 1000, 8, 1), 1.3);
  PrintRatio(reporter, "file's fern 4000 x 4000 / 1000 x 1000, 8 chains", Name(kFile, 4000, 8, 1),
             Name(kFile, 1000, 8, 1), 1.5);
  PrintRatio(reporter, "program's fern 4000 x 4000 / 1000 x 1000, 8 chains",
             Name(kProgram, 4000, 8, 1), Name(kProgram, 1000, 8, 1), 1.5);
  PrintRatio(reporter, "file's fern 4000 x 4000, 8 chains: 1 thread / 8 threads",
             Name(kFile, 4000, 8, 8), Name(kFile, 4000, 8, 1), 6.5, true);
  PrintRatio(reporter, "file's fern 4000 x 4000, 64 chains: 1 thread / 8 threads",
             Name(kFile, 4000, 64, 8), Name(kFile, 4000, 64, 1), 6.5, true);
  PrintRatio(reporter, "program's fern 4000 x 4000, 64 chains: 1 thread / 8 threads",
             Name(kProgram, 4000, 64, 8), Name(kProgram, 4000, 64, 1), 6.5, true);
  // Not a goal: the bound that the memory sets to the last three.
  PrintRatio(reporter, "the counting alone, 4000 x 4000: 1 thread / 8 threads",
             "BM_CountingAlone/8/iterations:1/real_time",
             "BM_CountingAlone/1/iterations:1/real_time", 6.5, true);
  benchmark::Shutdown();
  return 0;
}
