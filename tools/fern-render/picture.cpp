#include "tools/fern-render/picture.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "fern/chain_set.hpp"
#include "fern/fern_drawing.hpp"
#include "ifs/chain.hpp"
#include "ifs/sample_grid.hpp"
#include "ifs/view.hpp"
#include "tools/fern-render/fern_samples.hpp"
#include "tools/fern-render/parallel_chains.hpp"

namespace fern_render {

namespace {

// Small enough to update the progress line promptly, large enough to cost nothing next to the
// drawing.
constexpr std::uint64_t kPointsPerPiece = std::uint64_t{1} << 20;

base::ChainShare ShareOf(const RenderOptions& options, std::uint32_t seed) {
  return {seed, options.points, options.chains};
}

ChainRanges RangesFor(const RenderOptions& options) {
  return ChainRanges(options.chains, options.threads.value_or(ProcessorsAvailable()));
}

// Runs draw(range, first, last, tally) over the ranges under one progress line.
void DrawWithProgress(const char* what, const RenderOptions& options, const ChainRanges& ranges,
                      Progress::Clock::time_point start, const DrawRange& draw) {
  Progress progress(what, "points", options.points, start);
  RunChains(ranges, progress, draw);
  progress.Finish(options.points);
}

// Plots chains [first, last) one after the other, each in pieces: make(i) gives chain i as a
// plotter, and plotter(n) plots its next n points.
template <class MakePlotter>
void PlotChains(const RenderOptions& options, std::uint32_t first, std::uint32_t last,
                ChainTally& tally, MakePlotter&& make) {
  for (std::uint32_t i = first; i < last; ++i) {
    auto plot = make(i);
    for (std::uint64_t left = ShareOf(options, 0).PointsOf(i); left > 0;) {
      const std::uint64_t piece = std::min(kPointsPerPiece, left);
      plot(piece);
      left -= piece;
      if (!tally.Add(piece)) return;
    }
  }
}

// The fern's chains through the fast chain, shared out among the ranges' threads, each point's
// pixel into the calling range's `sink`.
class FernChainDrawing {
 public:
  FernChainDrawing(const RenderOptions& options, std::uint32_t seed, const ChainRanges& ranges)
      : geometry_(fern::DrawingGeometry::For(options.width, options.height)),
        set_(ShareOf(options, seed)),
        // A lone chain, where it has more than one thread, has a second one for its arithmetic.
        side_thread_(options.chains == 1 && options.threads.value_or(ProcessorsAvailable()) > 1
                         ? fern::SideThread::kAllowed
                         : fern::SideThread::kNone),
        pool_(set_, 0, options.chains, ranges.Count()) {}

  // Draws on the calling thread, as one of the ranges, until no chain is left to draw.
  template <class Sink>
  void Draw(ChainTally& tally, Sink&& sink) {
    std::uint64_t told = 0;
    const auto keep_going = [&](std::uint64_t drawn) {
      const bool going = tally.Add(drawn - told);
      told = drawn;
      return going;
    };
    if (side_thread_ == fern::SideThread::kAllowed) {
      fern::DrawChains(geometry_, set_, 0, 1, sink, keep_going, side_thread_);
    } else {
      fern::DrawPooledChains(geometry_, pool_, sink, keep_going);
    }
  }

 private:
  fern::DrawingGeometry geometry_;
  base::ChainShare set_;
  fern::SideThread side_thread_;
  fern::ChainPool pool_;
};

// Every chain of the entry's drawing: with_sink(range, plot) calls plot(sink) with the sink of
// the range's chains.
template <class WithSink>
void PlotEntry(const ifs::Entry& entry, const RenderOptions& options, std::uint32_t seed,
               const ChainRanges& ranges, const char* what, Progress::Clock::time_point start,
               WithSink with_sink) {
  DrawWithProgress(
      what, options, ranges, start,
      [&](std::uint32_t range, std::uint32_t first, std::uint32_t last, ChainTally& tally) {
        with_sink(range, [&](auto&& sink) {
          PlotChains(options, first, last, tally, [&](std::uint32_t i) {
            return [chain = ifs::Chain(entry, ShareOf(options, seed).SeedOf(i)),
                    &sink](std::uint64_t n) mutable { chain.Plot(n, sink); };
          });
        });
      });
}

// Hits counted in a density picture: plainly where one thread draws, atomically where several do.
template <bool kShared>
class DensitySink {
 public:
  explicit DensitySink(ifs::DensityPicture& picture) : picture_(picture) {}
  void operator()(ifs::Point p, std::size_t map) const {
    if constexpr (kShared) {
      picture_.PlotShared(p, map);
    } else {
      picture_(p, map);
    }
  }
  void Hit(std::uint32_t column, std::uint32_t row, std::size_t map) const {
    if constexpr (kShared) {
      picture_.HitShared(column, row, map);
    } else {
      picture_.Hit(column, row, map);
    }
  }

 private:
  ifs::DensityPicture& picture_;
};

// The threads' own density pictures take at most the shared picture's size again, or this much
// where that is larger: with many threads, a picture each would multiply the memory of a render.
constexpr std::size_t kOwnPicturesBytes = std::size_t{256} << 20;

// How the ranges of a density picture count their hits: a lone range straight into the picture;
// several, each into a blank picture of its own, as far as the budget for those allows, and the
// others atomically into the shared one. Atomic counts of the hottest samples would pass between
// the processors' caches at nearly every hit. The own pictures are added to the shared one once
// every range has ended (AddOwnPictures), as no range counts into it any more then. The counts
// are sums, so the picture is the same whichever range counts where.
class DensityCounting {
 public:
  DensityCounting(ifs::DensityPicture& picture, const ChainRanges& ranges)
      : picture_(picture),
        shared_(ranges.Count() > 1),
        own_pictures_left_(shared_ ? std::max(picture.Bytes(), kOwnPicturesBytes) /
                                         std::max<std::size_t>(picture.Bytes(), 1)
                                   : 0) {}

  // Calls draw(sink) for one range, on the range's thread.
  template <class Draw>
  void ForRange(Draw&& draw) {
    if (!shared_) return draw(DensitySink<false>(picture_));
    if (std::optional<ifs::DensityPicture> own = OwnPicture()) {
      draw(DensitySink<false>(*own));
      const std::lock_guard lock(adding_);
      own_pictures_.push_back(std::move(*own));
      return;
    }
    draw(DensitySink<true>(picture_));
  }

  // Call once every range has ended.
  void AddOwnPictures() {
    for (const ifs::DensityPicture& own : own_pictures_) picture_.Add(own);
    own_pictures_.clear();
  }

 private:
  // A blank picture for a range of its own, while the budget lasts and memory allows.
  std::optional<ifs::DensityPicture> OwnPicture() {
    if (own_pictures_left_.fetch_sub(1) <= 0) return std::nullopt;
    try {
      return picture_.Blank();
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
  }

  ifs::DensityPicture& picture_;
  bool shared_;
  std::atomic<std::ptrdiff_t> own_pictures_left_;
  std::mutex adding_;
  std::vector<ifs::DensityPicture> own_pictures_;  // in the order their ranges ended
};

// A density picture's colours depend on the order of the hits once a pixel has kColorHits of
// them, so such a picture is drawn by one thread, in the order of its chains.
ChainRanges DensityRanges(const RenderOptions& options) {
  if (options.color_by_map && options.points > ifs::kColorHits) {
    return ChainRanges(options.chains, 1);
  }
  return RangesFor(options);
}

// The extent of a range's points, and whether it had any; a cache line each, as every point
// updates it.
struct alignas(64) RangeExtent {
  void operator()(ifs::Point p, std::size_t map) {
    any = true;
    extent(p, map);
  }
  ifs::ExtentSink extent;
  bool any = false;
};

ifs::Region MeasureEntry(const ifs::Entry& entry, const RenderOptions& options, std::uint32_t seed,
                         Progress::Clock::time_point start) {
  const ChainRanges ranges = RangesFor(options);
  std::vector<RangeExtent> extents(ranges.Count());
  PlotEntry(entry, options, seed, ranges, "measuring", start,
            [&](std::uint32_t range, auto&& plot) { plot(extents[range]); });
  ifs::ExtentSink extent;
  for (const RangeExtent& part : extents) {
    if (!part.any) continue;
    const ifs::Region region = part.extent.Extent();
    extent({region.x_min, region.y_min}, 0);
    extent({region.x_max, region.y_max}, 0);
  }
  return extent.Extent();
}

Picture DrawEntry(const ifs::Entry& entry, const RenderOptions& options, std::uint32_t seed,
                  Progress::Clock::time_point start) {
  const ifs::SampleGrid grid(static_cast<std::uint32_t>(options.width),
                             static_cast<std::uint32_t>(options.height), options.supersample);
  const ifs::View view = options.view
                             ? ifs::View::Showing(*options.view, grid)
                             : ifs::View::Fitting(MeasureEntry(entry, options, seed, start), grid);
  if (options.style == Style::kPoints) {
    Picture picture(std::in_place_type<ifs::PointsPicture>, view);
    auto& lit = std::get<ifs::PointsPicture>(picture);
    PlotEntry(entry, options, seed, RangesFor(options), "drawing", start,
              [&](std::uint32_t, auto&& plot) {
                plot([&lit](ifs::Point p, std::size_t) { lit.PlotShared(p); });
              });
    return picture;
  }
  Picture picture(std::in_place_type<ifs::DensityPicture>, view, options.color_by_map);
  const ChainRanges ranges = DensityRanges(options);
  DensityCounting counting(std::get<ifs::DensityPicture>(picture), ranges);
  PlotEntry(entry, options, seed, ranges, "drawing", start,
            [&](std::uint32_t, auto&& plot) { counting.ForRange(plot); });
  counting.AddOwnPictures();
  return picture;
}

// The press itself: the paint box cleared, then the points, one pixel each.
Picture DrawFernPoints(const RenderOptions& options, std::uint32_t seed,
                       Progress::Clock::time_point start) {
  Picture picture(std::in_place_type<IndexedCanvas>, options.width, options.height);
  auto& canvas = std::get<IndexedCanvas>(picture);
  fern::ClearPaintBox(canvas, options.width, options.height);
  const IndexedCanvas::SharedPen pen = canvas.PenFor(fern::kFernColor);
  const ChainRanges ranges = RangesFor(options);
  FernChainDrawing drawing(options, seed, ranges);
  DrawWithProgress("drawing", options, ranges, start,
                   [&](std::uint32_t, std::uint32_t, std::uint32_t, ChainTally& tally) {
                     drawing.Draw(tally, [&pen](fern::PixelPosition p) { pen.SetPixel(p.x, p.y); });
                   });
  return picture;
}

Picture DrawFernDensity(const RenderOptions& options, std::uint32_t seed,
                        Progress::Clock::time_point start) {
  const ifs::SampleGrid grid(static_cast<std::uint32_t>(options.width),
                             static_cast<std::uint32_t>(options.height), options.supersample);
  Picture picture(std::in_place_type<ifs::DensityPicture>, grid, options.color_by_map);
  const ChainRanges ranges = DensityRanges(options);
  const FernSamples samples(fern::DrawingGeometry::For(options.width, options.height), grid);
  DensityCounting counting(std::get<ifs::DensityPicture>(picture), ranges);
  FernChainDrawing drawing(options, seed, ranges);
  DrawWithProgress("drawing", options, ranges, start,
                   [&](std::uint32_t, std::uint32_t first, std::uint32_t last, ChainTally& tally) {
                     counting.ForRange([&](auto counts) {
                       // With one sample a pixel and one colour, a hit is the press's pixel,
                       // which the fast chain gives; otherwise each point is needed whole.
                       if (grid.Supersample() == 1 && !options.color_by_map) {
                         drawing.Draw(tally, [&](fern::PixelPosition p) {
                           const auto x = static_cast<std::uint32_t>(p.x);
                           const auto y = static_cast<std::uint32_t>(p.y);
                           if (x < grid.Width() && y < grid.Height()) {
                             counts.Hit(x, y, 0);
                           }
                         });
                         return;
                       }
                       PlotChains(options, first, last, tally, [&](std::uint32_t i) {
                         return [chain = FernPointChain(ShareOf(options, seed).SeedOf(i)), &samples,
                                 &counts](std::uint64_t n) mutable {
                           auto hit = [&](fern::FernPoint p, std::size_t map) {
                             std::uint32_t column, row;
                             if (samples.Locate(p, column, row)) counts.Hit(column, row, map);
                           };
                           chain.Plot(n, hit);
                         };
                       });
                     });
                   });
  counting.AddOwnPictures();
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
