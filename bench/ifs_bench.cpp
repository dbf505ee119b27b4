// The density picture of a definition file's fern against its floor, the flat points picture of
// the same chain in the same view: the counts alone, and the counts shaded into rows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "ifs/catalogue.hpp"
#include "ifs/definition_file.hpp"
#include "ifs/definition_file_reader.hpp"
#include "ifs/shader.hpp"

namespace {

// The file is parsed on the first call only; the static vector then keeps the entries alive for
// the rest of the process, while the selection by name runs on each call.
const ifs::Entry& Fern() {
  static const std::vector<ifs::Entry> entries =
      ifs::ParseDefinitionFile(ifs::ReadDefinitionFile(IFS_FERN_FILE), IFS_FERN_FILE);
  return ifs::SelectEntry(entries, "fern", IFS_FERN_FILE);
}

// The fitted view of the default picture, measured once outside the timings.
const ifs::View& FernView() {
  static const ifs::View view = [] {
    ifs::Chain chain(Fern(), 1);
    ifs::ExtentSink extent;
    // The extent comes from the first 400,000 points of seed 1, the same chain that Draw starts,
    // so the shorter runs plot the very points the view was fitted to.
    chain.Plot(400'000, extent);
    return ifs::View::Fitting(extent.Extent(), ifs::SampleGrid(624, 592, 1));
  }();
  return view;
}

// Each call builds a new picture and restarts the chain at seed 1, so iterations and both picture
// types plot the same points; construction is part of the measured time.
template <class Picture>
Picture Draw(std::uint64_t points, auto make) {
  Picture picture = make(FernView());
  ifs::Chain chain(Fern(), 1);
  chain.Plot(points, picture);
  return picture;
}

void Shade(const ifs::Shader& shader) {
  std::vector<std::uint8_t> row(shader.RowBytes());
  for (std::uint32_t y = 0; y < shader.Height(); ++y) {
    shader.Row(y, row);
    // Each row overwrites the last in the one buffer, so each must count as used before the next
    // is shaded.
    benchmark::DoNotOptimize(row.data());
  }
}

auto MakePoints = [](const ifs::View& view) { return ifs::PointsPicture(view); };
auto MakeDensity = [](const ifs::View& view) { return ifs::DensityPicture(view); };

void BM_PointsCounts(benchmark::State& state) {
  for (auto _ : state) {
    const auto picture = Draw<ifs::PointsPicture>(state.range(0), MakePoints);
    benchmark::DoNotOptimize(picture.Lit().data());
  }
}

void BM_DensityCounts(benchmark::State& state) {
  for (auto _ : state) {
    const auto picture = Draw<ifs::DensityPicture>(state.range(0), MakeDensity);
    benchmark::DoNotOptimize(picture.Counts().data());
  }
}

// The time beyond BM_PointsCounts at the same argument is the cost of shading.
void BM_PointsPicture(benchmark::State& state) {
  for (auto _ : state) {
    const auto picture = Draw<ifs::PointsPicture>(state.range(0), MakePoints);
    Shade(ifs::Shader(picture, ifs::Shading{}));
  }
}

void BM_DensityPicture(benchmark::State& state) {
  for (auto _ : state) {
    const auto picture = Draw<ifs::DensityPicture>(state.range(0), MakeDensity);
    Shade(ifs::Shader(picture, ifs::Shading{}));
  }
}

}  // namespace

// Over 624 x 592 = 369,408 positions, the arguments average about 1.1 and 54 points each.
BENCHMARK(BM_PointsCounts)->Arg(400'000)->Arg(20'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DensityCounts)->Arg(400'000)->Arg(20'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointsPicture)->Arg(400'000)->Arg(20'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DensityPicture)->Arg(400'000)->Arg(20'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
