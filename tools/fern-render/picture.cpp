#include "tools/fern-render/picture.hpp"

#include <algorithm>

#include "fern/fern_drawing.hpp"
#include "ifs/chain.hpp"
#include "ifs/sample_grid.hpp"
#include "ifs/view.hpp"
#include "tools/fern-render/fern_samples.hpp"

namespace fern_render {

namespace {

// Small enough to update the progress line promptly, large enough to cost nothing next to the
// drawing.
constexpr std::uint64_t kPointsPerPiece = std::uint64_t{1} << 20;

// A drawing is one chain; the library's chain seeds and counts say how several would share it.
constexpr std::uint32_t kChains = 1;

// Plots `points` points in pieces, plot(n) plotting the next n, counting them into `progress`.
template <class Plot>
void PlotInPieces(std::uint64_t points, Plot plot, Progress& progress, std::uint64_t& done) {
  for (std::uint64_t left = points; left > 0;) {
    const std::uint64_t piece = std::min(kPointsPerPiece, left);
    plot(piece);
    left -= piece;
    done += piece;
    progress.Update(done);
  }
}

// Every chain of the entry's drawing into `sink`.
template <class Sink>
void PlotEntry(const ifs::Entry& entry, const RenderOptions& options, std::uint32_t seed,
               Sink& sink, const char* what, Progress::Clock::time_point start) {
  Progress progress(what, "points", options.points, start);
  std::uint64_t done = 0;
  for (std::uint32_t i = 0; i < kChains; ++i) {
    ifs::Chain chain(entry, ifs::ChainSeed(seed, i));
    PlotInPieces(
        ifs::ChainPointCount(options.points, kChains, i),
        [&](std::uint64_t n) { chain.Plot(n, sink); }, progress, done);
  }
  progress.Finish(done);
}

Picture DrawEntry(const ifs::Entry& entry, const RenderOptions& options, std::uint32_t seed,
                  Progress::Clock::time_point start) {
  const ifs::SampleGrid grid(static_cast<std::uint32_t>(options.width),
                             static_cast<std::uint32_t>(options.height), options.supersample);
  const ifs::View view = [&] {
    if (options.view) return ifs::View::Showing(*options.view, grid);
    ifs::ExtentSink extent;
    PlotEntry(entry, options, seed, extent, "measuring", start);
    return ifs::View::Fitting(extent.Extent(), grid);
  }();
  if (options.style == Style::kPoints) {
    Picture picture(std::in_place_type<ifs::PointsPicture>, view);
    PlotEntry(entry, options, seed, std::get<ifs::PointsPicture>(picture), "drawing", start);
    return picture;
  }
  Picture picture(std::in_place_type<ifs::DensityPicture>, view, options.color_by_map);
  PlotEntry(entry, options, seed, std::get<ifs::DensityPicture>(picture), "drawing", start);
  return picture;
}

// The press itself: the paint box cleared, then the points, one pixel each.
Picture DrawFernPoints(const RenderOptions& options, std::uint32_t seed,
                       Progress::Clock::time_point start) {
  Picture picture(std::in_place_type<IndexedCanvas>, options.width, options.height);
  auto& canvas = std::get<IndexedCanvas>(picture);
  fern::ClearPaintBox(canvas, options.width, options.height);
  fern::FernDrawing drawing(options.width, options.height, seed);
  Progress progress("drawing", "points", options.points, start);
  std::uint64_t done = 0;
  PlotInPieces(
      options.points, [&](std::uint64_t n) { drawing.Plot(canvas, n); }, progress, done);
  progress.Finish(done);
  return picture;
}

Picture DrawFernDensity(const RenderOptions& options, std::uint32_t seed,
                        Progress::Clock::time_point start) {
  const ifs::SampleGrid grid(static_cast<std::uint32_t>(options.width),
                             static_cast<std::uint32_t>(options.height), options.supersample);
  Picture picture(std::in_place_type<ifs::DensityPicture>, grid, options.color_by_map);
  auto& counts = std::get<ifs::DensityPicture>(picture);
  const FernSamples samples(fern::DrawingGeometry::For(options.width, options.height), grid);
  auto sink = [&](fern::FernPoint p, std::size_t map) {
    std::uint32_t column, row;
    if (samples.Locate(p, column, row)) counts.Hit(column, row, map);
  };
  FernPointChain chain(seed);
  Progress progress("drawing", "points", options.points, start);
  std::uint64_t done = 0;
  PlotInPieces(
      options.points, [&](std::uint64_t n) { chain.Plot(n, sink); }, progress, done);
  progress.Finish(done);
  return picture;
}

}  // namespace

Picture DrawPicture(const RenderOptions& options, const ifs::Entry* entry, std::uint32_t seed,
                    Progress::Clock::time_point start) {
  if (entry != nullptr) return DrawEntry(*entry, options, seed, start);
  if (options.style == Style::kPoints) return DrawFernPoints(options, seed, start);
  return DrawFernDensity(options, seed, start);
}

}  // namespace fern_render
