// The chains of a definition file's fern into density counts, one thread, against the fern's own
// fast path: Chain a point at a time with View::Locate, a ChainGroup of eight chains with the
// SampleLocator, and the fern's AdvanceInterleaved over eight chains with
// DrawingGeometry::PixelsFor into a count array of the same size. Prints the ratios of their
// times per point after the usual table:
//   build/bin/ifs_chain_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "base/chain_share.hpp"
#include "fern/drawing_geometry.hpp"
#include "fern/engine/fast_chains.hpp"
#include "fern/fern_chain.hpp"
#include "ifs/catalogue.hpp"
#include "ifs/chain_group.hpp"
#include "ifs/definition_file.hpp"
#include "ifs/definition_file_reader.hpp"
#include "ifs/density_picture.hpp"
#include "ifs/sample_locator.hpp"

namespace {

constexpr std::uint32_t kSide = 1000;
constexpr std::uint64_t kPoints = 20'000'000;
constexpr std::uint32_t kChains = 8;
constexpr std::uint32_t kSeed = 1;
constexpr std::size_t kPiece = 512;

const ifs::Entry& Fern() {
  static const std::vector<ifs::Entry> entries =
      ifs::ParseDefinitionFile(ifs::ReadDefinitionFile(IFS_FERN_FILE), IFS_FERN_FILE);
  return ifs::SelectEntry(entries, "fern", IFS_FERN_FILE);
}

// The fitted view of 1000 x 1000 samples, measured once outside the timings.
const ifs::View& FernView() {
  static const ifs::View view = [] {
    ifs::Chain chain(Fern(), kSeed);
    ifs::ExtentSink extent;
    chain.Plot(400'000, extent);
    return ifs::View::Fitting(extent.Extent(), ifs::SampleGrid(kSide, kSide, 1));
  }();
  return view;
}

const base::ChainShare kShare{kSeed, kPoints, kChains};

// (a) The chains one at a time, each point located in extended arithmetic as it comes.
void BM_ChainOneAtATime(benchmark::State& state) {
  for (auto _ : state) {
    ifs::DensityPicture picture(FernView());
    ifs::PlotChains(Fern(), kShare, picture);
    benchmark::DoNotOptimize(picture.Counts().data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

// Each of the group's chains a little apart from a multiple of 4 KiB from the others'.
struct GroupBuffers {
  static constexpr std::size_t kStride = kPiece + 5;
  GroupBuffers() : coordinates(kChains * kStride * 2), maps(kChains * kStride) {
    for (std::size_t c = 0; c < kChains; ++c) {
      out[c] = {coordinates.data() + c * kStride * 2, maps.data() + c * kStride};
    }
  }
  std::vector<double> coordinates;
  std::vector<std::uint32_t> maps;
  std::array<ifs::ChainGroup::Output, kChains> out;
};

std::array<std::uint32_t, kChains> Seeds() {
  std::array<std::uint32_t, kChains> seeds;
  for (std::uint32_t c = 0; c < kChains; ++c) seeds[c] = kShare.SeedOf(c);
  return seeds;
}

// Adds one to a count unless it is at its largest already, as DensityPicture does.
inline void Count(std::uint32_t& count) {
  count += count != std::numeric_limits<std::uint32_t>::max();
}

// (b) The eight chains as one group, a piece at a time, each piece's points located in doubles:
// into a count array of the picture's samples, the sink of (c), and through DensityPicture::Hit,
// the sink of (a).
void BM_ChainGroup(benchmark::State& state) {
  const auto tables = std::make_shared<const ifs::ChainTables>(Fern());
  const ifs::SampleLocator locator(FernView());
  const ifs::SampleGrid& grid = FernView().Grid();
  GroupBuffers buffers;
  for (auto _ : state) {
    std::vector<std::uint32_t> counts(grid.Samples());
    std::uint32_t* const count_of = counts.data();
    const std::size_t columns = grid.Columns();
    ifs::ChainGroup group(tables, Seeds());
    for (std::uint64_t done = 0; done < kShare.PointsOf(0); done += kPiece) {
      const std::size_t piece = std::min<std::uint64_t>(kPiece, kShare.PointsOf(0) - done);
      group.Next(piece, buffers.out);
      for (std::size_t c = 0; c < kChains; ++c) {
        locator.Locate(buffers.out[c].coordinates, 2, piece,
                       [count_of, columns](std::size_t, std::uint32_t column, std::uint32_t row) {
                         Count(count_of[row * columns + column]);
                       });
      }
    }
    benchmark::DoNotOptimize(counts.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

void BM_ChainGroupIntoPicture(benchmark::State& state) {
  const auto tables = std::make_shared<const ifs::ChainTables>(Fern());
  const ifs::SampleLocator locator(FernView());
  GroupBuffers buffers;
  for (auto _ : state) {
    ifs::DensityPicture picture(FernView().Grid());
    ifs::ChainGroup group(tables, Seeds());
    for (std::uint64_t done = 0; done < kShare.PointsOf(0); done += kPiece) {
      const std::size_t piece = std::min<std::uint64_t>(kPiece, kShare.PointsOf(0) - done);
      group.Next(piece, buffers.out);
      for (std::size_t c = 0; c < kChains; ++c) {
        const std::uint32_t* maps = buffers.out[c].maps;
        locator.Locate(buffers.out[c].coordinates, 2, piece,
                       [&picture, maps](std::size_t i, std::uint32_t column, std::uint32_t row) {
                         picture.Hit(column, row, maps[i]);
                       });
      }
    }
    benchmark::DoNotOptimize(picture.Counts().data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

// The group's steps alone, for where the time goes.
void BM_ChainGroupSteps(benchmark::State& state) {
  const auto tables = std::make_shared<const ifs::ChainTables>(Fern());
  GroupBuffers buffers;
  for (auto _ : state) {
    ifs::ChainGroup group(tables, Seeds());
    for (std::uint64_t done = 0; done < kShare.PointsOf(0); done += kPiece) {
      group.Next(std::min<std::uint64_t>(kPiece, kShare.PointsOf(0) - done), buffers.out);
    }
    benchmark::DoNotOptimize(buffers.coordinates.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

// (c) The fern's own engine: eight chains interleaved, their pixels into counts of the same size.
void BM_FernFastPath(benchmark::State& state) {
  const fern::DrawingGeometry geometry = fern::DrawingGeometry::For(kSide, kSide);
  constexpr std::size_t kStride = fern::kChainBlock + 5;
  std::vector<fern::FernPoint> points(kChains * kStride);
  std::array<fern::FernPoint*, kChains> out;
  for (std::size_t c = 0; c < kChains; ++c) out[c] = points.data() + c * kStride;
  for (auto _ : state) {
    std::vector<std::uint32_t> counts(std::size_t{kSide} * kSide);
    std::uint32_t* const count_of = counts.data();
    std::vector<fern::FernChain> chains;
    for (std::uint32_t c = 0; c < kChains; ++c) chains.emplace_back(kShare.SeedOf(c));
    for (std::uint64_t done = 0; done < kShare.PointsOf(0); done += fern::kChainBlock) {
      const std::size_t piece =
          std::min<std::uint64_t>(fern::kChainBlock, kShare.PointsOf(0) - done);
      fern::AdvanceInterleaved(chains, piece, out);
      for (std::size_t c = 0; c < kChains; ++c) {
        geometry.PixelsFor({out[c], piece}, [count_of](fern::PixelPosition p) {
          if (static_cast<std::uint32_t>(p.x) < kSide && static_cast<std::uint32_t>(p.y) < kSide) {
            Count(count_of[static_cast<std::size_t>(p.y) * kSide + static_cast<std::size_t>(p.x)]);
          }
        });
      }
    }
    benchmark::DoNotOptimize(counts.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

void BM_FernSteps(benchmark::State& state) {
  constexpr std::size_t kStride = fern::kChainBlock + 5;
  std::vector<fern::FernPoint> points(kChains * kStride);
  std::array<fern::FernPoint*, kChains> out;
  for (std::size_t c = 0; c < kChains; ++c) out[c] = points.data() + c * kStride;
  for (auto _ : state) {
    std::vector<fern::FernChain> chains;
    for (std::uint32_t c = 0; c < kChains; ++c) chains.emplace_back(kShare.SeedOf(c));
    for (std::uint64_t done = 0; done < kShare.PointsOf(0); done += fern::kChainBlock) {
      fern::AdvanceInterleaved(
          chains, std::min<std::uint64_t>(fern::kChainBlock, kShare.PointsOf(0) - done), out);
    }
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

BENCHMARK(BM_ChainOneAtATime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainGroupIntoPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FernFastPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainGroupSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FernSteps)->Unit(benchmark::kMillisecond);

// Keeps every repetition's real time per iteration, to print the ratios after the usual table:
// the best times (the least disturbed by whatever else the machine runs) and their spread.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, std::vector<double>> times;
};

void PrintRatio(RatioReporter& reporter, const std::string& name, const std::string& base,
                double goal) {
  std::vector<double>& ours = reporter.times[name];
  std::vector<double>& theirs = reporter.times[base];
  if (ours.empty() || theirs.empty()) return;
  std::ranges::sort(ours);
  std::ranges::sort(theirs);
  const double best = ours.front() / theirs.front();
  const double median = ours[ours.size() / 2] / theirs[theirs.size() / 2];
  std::printf("%-20s / %-16s best %5.3fx, median %5.3fx (%zu and %zu runs)", name.c_str(),
              base.c_str(), best, median, ours.size(), theirs.size());
  if (goal > 0) std::printf(" goal %.2fx%s", goal, best <= goal ? "" : "  MISSED");
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  PrintRatio(reporter, "BM_ChainGroup", "BM_FernFastPath", 1.3);
  PrintRatio(reporter, "BM_ChainGroupIntoPicture", "BM_FernFastPath", 0);
  PrintRatio(reporter, "BM_ChainGroupSteps", "BM_FernSteps", 0);
  PrintRatio(reporter, "BM_ChainOneAtATime", "BM_FernFastPath", 0);
  PrintRatio(reporter, "BM_ChainOneAtATime", "BM_ChainGroup", 0);
  benchmark::Shutdown();
  return 0;
}
