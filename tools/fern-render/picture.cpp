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

// A drawing is one chain; the library's chain seeds and counts say how several share one: chain i
// has the seed (seed + i) mod 2^32, for the fern as for an entry.
constexpr std::uint32_t kChains = 1;

// Plots the drawing's chains one after the other, each in pieces, under one progress line:
// make(i) gives chain i as a plotter, and plotter(n) plots its next n points.
template <class MakePlotter>
void PlotWithProgress(const char* what, std::uint64_t points, Progress::Clock::time_point start,
                      MakePlotter make) {
  Progress progress(what, "points", points, start);
  std::uint64_t done = 0;
  for (std::uint32_t i = 0; i < kChains; ++i) {
    auto plot = make(i);
    for (std::uint64_t left = ifs::ChainPointCount(points, kChains, i); left > 0;) {
      const std::uint64_t piece = std::min(kPointsPerPiece, left);
      plot(piece);
      left -= piece;
      done += piece;
      progress.Update(done);
    }
  }
  progress.Finish(done);
}

// Every chain of the entry's drawing into `sink`.
template <class Sink>
void PlotEntry(const ifs::Entry& entry, const RenderOptions& options, std::uint32_t seed,
               Sink& sink, const char* what, Progress::Clock::time_point start) {
  PlotWithProgress(what, options.points, start, [&](std::uint32_t i) {
    return [chain = ifs::Chain(entry, ifs::ChainSeed(seed, i)), &sink](std::uint64_t n) mutable {
      chain.Plot(n, sink);
    };
  });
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
  PlotWithProgress("drawing", options.points, start, [&](std::uint32_t i) {
    return [drawing = fern::FernDrawing(options.width, options.height, ifs::ChainSeed(seed, i)),
            &canvas](std::uint64_t n) mutable { drawing.Plot(canvas, n); };
  });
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
  PlotWithProgress("drawing", options.points, start, [&](std::uint32_t i) {
    return [chain = FernPointChain(ifs::ChainSeed(seed, i)), &sink](std::uint64_t n) mutable {
      chain.Plot(n, sink);
    };
  });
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
