#include "render/drawing.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "fern/drawing_geometry.hpp"
#include "fern/engine/two_thread_chain.hpp"
#include "fern/map_table.hpp"
#include "fern/press.hpp"
#include "ifs/attractor_hull.hpp"
#include "ifs/chain_tables.hpp"
#include "ifs/hull_extent.hpp"
#include "ifs/palette.hpp"
#include "ifs/sample_grid.hpp"
#include "ifs/sample_locator.hpp"
#include "render/chain_pool.hpp"
#include "render/density_counting.hpp"
#include "render/entry_group.hpp"
#include "render/fern_group.hpp"
#include "render/fern_samples.hpp"
#include "render/map_keys.hpp"
#include "render/round.hpp"

namespace render {

namespace {

// Runs a round's work on its threads, and where it went to its end with chains left undrawn
// (every thread that could have drawn them ran out of memory), once more on the calling thread,
// the others' memory free by then. Throws std::bad_alloc if that cannot finish it either.
template <class Pool, class Work>
bool RunRoundToItsEnd(std::uint32_t threads, RoundTally& round, const Pool& pool, Work&& work) {
  const bool complete = RunRound(threads, round, work);
  if (!complete || pool.RoundDone()) return complete;
  ThreadTally tally(round, true);
  const bool going = work(tally);
  if (going && !round.Cancelled() && !pool.RoundDone()) throw std::bad_alloc();
  return going && !round.Cancelled();
}

// The pixels (y * width + x) that `geometry` puts the points[0, count) in, those inside width x
// height, to take(pixels, n) a piece at a time.
template <class Take>
void ForPixelPieces(const fern::DrawingGeometry& geometry, const fern::FernPoint* points,
                    std::size_t count, std::uint32_t width, std::uint32_t height, Take&& take) {
  constexpr std::size_t kPiece = 512;
  std::uint32_t pixels[kPiece];
  for (std::size_t done = 0; done < count; done += kPiece) {
    std::size_t n = 0;
    geometry.PixelsFor({points + done, std::min(kPiece, count - done)}, [&](fern::PixelPosition p) {
      const auto x = static_cast<std::uint32_t>(p.x);
      const auto y = static_cast<std::uint32_t>(p.y);
      if (x < width && y < height) pixels[n++] = y * width + x;
    });
    take(pixels, n);
  }
}

// The fern's chains on the engine's fast path: a lone chain on two threads where there are more
// than one and the points need no keys, else groups of chains shared out among the threads.
class FernChains {
 public:
  // `keyed`: each point with the key of its colour, by the plan's colouring.
  FernChains(const Plan& plan, bool keyed)
      : geometry_(fern::DrawingGeometry::For(static_cast<std::int32_t>(plan.width),
                                             static_cast<std::int32_t>(plan.height))),
        threads_(plan.threads) {
    if (plan.chains.chains == 1 && plan.threads > 1 && !keyed) {
      lone_.emplace(plan.chains.SeedOf(0));
    } else {
      FernChainGroup::Context context;
      if (keyed) context.keys.emplace(plan.coloring, 4);
      pool_.emplace(context, plan.chains, plan.threads);
    }
  }

  // Draws the round from `drawn` to `target` points in all, each point's pixel by the press's
  // geometry; with_sink(draw) calls draw(sink) with the sink of the calling thread.
  template <class WithSink>
  bool Draw(std::uint64_t drawn, std::uint64_t target, RoundTally& round, WithSink&& with_sink) {
    return Run(drawn, target, round, with_sink, [this](auto& sink) {
      return [this, &sink](const fern::FernPoint* points, const std::uint32_t*, std::size_t count) {
        geometry_.PixelsFor({points, count}, sink);
      };
    });
  }

  // The same, the points a block of a chain at a time to a FernBlockSink (keys null unless
  // keyed).
  template <class WithSink>
  bool DrawBlocks(std::uint64_t drawn, std::uint64_t target, RoundTally& round,
                  WithSink&& with_sink) {
    return Run(
        drawn, target, round, with_sink, [](auto& sink) -> auto& { return sink; });
  }

  // The same to a ShownPointSink.
  template <class WithSink>
  bool DrawPoints(std::uint64_t drawn, std::uint64_t target, RoundTally& round,
                  WithSink&& with_sink) {
    static_assert(sizeof(fern::FernPoint) == 2 * sizeof(double));
    return Run(drawn, target, round, with_sink, [](auto& sink) {
      return [&sink](const fern::FernPoint* points, const std::uint32_t* keys, std::size_t count) {
        sink(&points->x, 2, keys, count);
      };
    });
  }

 private:
  // with_sink(draw) on each thread; draw(sink) draws into the blocks' sink that adapt(sink) makes.
  template <class WithSink, class Adapt>
  bool Run(std::uint64_t drawn, std::uint64_t target, RoundTally& round, WithSink& with_sink,
           const Adapt& adapt) {
    if (lone_) {
      ThreadTally tally(round, true);
      bool going = true;
      with_sink([&](auto&& sink) {
        auto blocks = adapt(sink);
        std::uint64_t taken = 0;
        going = fern::RunChainOnTwoThreads(*lone_, target - drawn,
                                           [&](std::span<const fern::FernPoint> points) {
                                             blocks(points.data(), nullptr, points.size());
                                             taken += points.size();
                                             return tally(taken);
                                           });
      });
      return going && !round.Cancelled();
    }
    pool_->SetRound(target);
    return RunRoundToItsEnd(threads_, round, *pool_, [&](ThreadTally& tally) {
      bool going = true;
      with_sink([&](auto&& sink) { going = DrawFernBlocks(*pool_, adapt(sink), tally); });
      return going;
    });
  }

  fern::DrawingGeometry geometry_;
  std::uint32_t threads_;
  std::optional<fern::FernChain> lone_;
  std::optional<ChainPool<FernChainGroup>> pool_;
};

// An entry's chains in groups stepped together, shared out among the threads, each point as
// shown to a sink of the thread's.
class EntryChains {
 public:
  explicit EntryChains(const Plan& plan)
      : entry_(*plan.entry),
        share_(plan.chains),
        threads_(plan.threads),
        projection_(plan.projection),
        pool_(EntryChainGroup::Context{std::make_shared<ifs::ChainTables>(*plan.entry),
                                       MapKeys(plan.coloring, plan.entry->maps.size())},
              plan.chains, plan.threads) {}

  // Draws the round up to `target` points in all, a block of a chain's shown points at a time
  // to a ShownPointSink; with_sink(draw) calls draw(sink) with the sink of the calling thread.
  // Throws the failure of the first chain that failed.
  template <class WithSink>
  bool DrawPoints(std::uint64_t, std::uint64_t target, RoundTally& round, WithSink&& with_sink) {
    pool_.SetRound(target);
    const ifs::Projection* projection = projection_ ? &*projection_ : nullptr;
    const bool complete = RunRoundToItsEnd(threads_, round, pool_, [&](ThreadTally& tally) {
      bool going = true;
      with_sink(
          [&](auto&& sink) { going = DrawEntryGroups(pool_, failures_, projection, sink, tally); });
      return going;
    });
    base::ChainShare round_share = share_;
    round_share.points = target;
    RethrowLowestFailure(failures_, entry_, round_share);
    return complete;
  }

 private:
  const ifs::Entry& entry_;
  base::ChainShare share_;
  std::uint32_t threads_;
  std::optional<ifs::Projection> projection_;
  ChainPool<EntryChainGroup> pool_;
  GroupFailures failures_;
};

ifs::SampleGrid GridOf(const Plan& plan) {
  return ifs::SampleGrid(plan.width, plan.height, plan.supersample);
}

ifs::View ViewOf(const Plan& plan) {
  const ifs::SampleGrid grid = GridOf(plan);
  if (plan.view) return ifs::View::Showing(*plan.view, grid);
  if (plan.extent) return ifs::View::Fitting(*plan.extent, grid);
  throw std::logic_error("a plan in a view has neither a view nor an extent to fit");
}

std::size_t MapsOf(const Plan& plan) {
  return plan.entry != nullptr ? plan.entry->maps.size() : 4;
}

// The colour of each key of a picture coloured by its hits; none for one that is not.
std::vector<ifs::Rgb> KeyColors(const Plan& plan) {
  std::vector<ifs::Rgb> colors;
  if (plan.style != Style::kDensity) return colors;
  if (plan.coloring == MapColoring::kFixed) {
    for (std::size_t map = 0; map < MapsOf(plan); ++map) colors.push_back(ifs::MapColor(map));
  } else if (plan.coloring == MapColoring::kBlend && plan.shading.palette) {
    colors.assign(plan.shading.palette->begin(), plan.shading.palette->end());
  }
  return colors;
}

}  // namespace

class Drawing::Kind {
 public:
  virtual ~Kind() = default;
  virtual const Picture& GetPicture() const = 0;
  // Draws the round from `drawn` to `target` points in all.
  virtual bool Draw(std::uint64_t drawn, std::uint64_t target, RoundTally& round) = 0;
};

namespace {

// The press itself: the paint box cleared, then the points, one pixel each.
class FernPress final : public Drawing::Kind {
 public:
  explicit FernPress(const Plan& plan)
      : picture_(std::in_place_type<fern::IndexedCanvas>, static_cast<std::int32_t>(plan.width),
                 static_cast<std::int32_t>(plan.height)),
        geometry_(fern::DrawingGeometry::For(static_cast<std::int32_t>(plan.width),
                                             static_cast<std::int32_t>(plan.height))),
        threads_(plan.threads),
        chains_(plan, false) {
    auto& canvas = std::get<fern::IndexedCanvas>(picture_);
    fern::ClearPaintBox(canvas, canvas.Width(), canvas.Height());
  }
  const Picture& GetPicture() const override { return picture_; }
  bool Draw(std::uint64_t drawn, std::uint64_t target, RoundTally& round) override {
    auto& canvas = std::get<fern::IndexedCanvas>(picture_);
    const fern::IndexedCanvas::SharedPen pen = canvas.PenFor(fern::kFernColor);
    if (threads_ > 1) {
      return chains_.Draw(drawn, target, round, [&](auto&& draw) {
        draw([&pen](fern::PixelPosition p) { pen.SetPixel(p.x, p.y); });
      });
    }
    const auto width = static_cast<std::uint32_t>(canvas.Width());
    const auto height = static_cast<std::uint32_t>(canvas.Height());
    return chains_.DrawBlocks(drawn, target, round, [&](auto&& draw) {
      draw([&](const fern::FernPoint* points, const std::uint32_t*, std::size_t count) {
        // Every pixel of the block first, then the pixels set: the stores then wait on nothing.
        ForPixelPieces(
            geometry_, points, count, width, height,
            [&](const std::uint32_t* pixels, std::size_t n) { pen.SetPixelsAlone(pixels, n); });
      });
    });
  }

 private:
  Picture picture_;
  fern::DrawingGeometry geometry_;
  std::uint32_t threads_;
  FernChains chains_;
};

// The fern's hits in one sample a pixel and one colour: the press's pixels.
class FernPixelDensity final : public Drawing::Kind {
 public:
  explicit FernPixelDensity(const Plan& plan)
      : picture_(std::in_place_type<ifs::DensityPicture>, GridOf(plan)),
        geometry_(fern::DrawingGeometry::For(static_cast<std::int32_t>(plan.width),
                                             static_cast<std::int32_t>(plan.height))),
        threads_(plan.threads),
        chains_(plan, false) {}
  const Picture& GetPicture() const override { return picture_; }
  bool Draw(std::uint64_t drawn, std::uint64_t target, RoundTally& round) override {
    auto& picture = std::get<ifs::DensityPicture>(picture_);
    const ifs::SampleGrid grid = picture.Grid();
    DensityCounting counting(picture, threads_, target - drawn, &spares_);
    const bool complete = chains_.DrawBlocks(drawn, target, round, [&](auto&& draw) {
      counting.ForThread([&](auto counts) {
        auto hit = [&](const fern::FernPoint* points, const std::uint32_t*, std::size_t count) {
          if constexpr (requires { counts.CountAll(nullptr, 0); }) {
            // Every pixel of the block first, then their counts, as for an entry.
            ForPixelPieces(
                geometry_, points, count, grid.Width(), grid.Height(),
                [&](const std::uint32_t* samples, std::size_t n) { counts.CountAll(samples, n); });
          } else {
            geometry_.PixelsFor({points, count}, [&](fern::PixelPosition p) {
              const auto x = static_cast<std::uint32_t>(p.x);
              const auto y = static_cast<std::uint32_t>(p.y);
              if (x < grid.Width() && y < grid.Height()) counts.Hit(x, y, 0);
            });
          }
        };
        draw(hit);
      });
    });
    counting.Finish();
    return complete;
  }

 private:
  Picture picture_;
  SparePictures spares_;  // the threads' own pictures, from round to round
  fern::DrawingGeometry geometry_;
  std::uint32_t threads_;
  FernChains chains_;
};

// The fern's hits in samples finer than a pixel, or coloured by them, by the press's geometry:
// each point whole, with its key.
class FernSampleDensity final : public Drawing::Kind {
 public:
  explicit FernSampleDensity(const Plan& plan)
      : picture_(std::in_place_type<ifs::DensityPicture>, GridOf(plan), KeyColors(plan)),
        samples_(fern::DrawingGeometry::For(static_cast<std::int32_t>(plan.width),
                                            static_cast<std::int32_t>(plan.height)),
                 GridOf(plan)),
        threads_(plan.threads),
        chains_(plan, plan.coloring != MapColoring::kNone) {}
  const Picture& GetPicture() const override { return picture_; }
  bool Draw(std::uint64_t drawn, std::uint64_t target, RoundTally& round) override {
    DensityCounting counting(std::get<ifs::DensityPicture>(picture_), threads_, target - drawn,
                             &spares_);
    const bool complete = chains_.DrawPoints(drawn, target, round, [&](auto&& draw) {
      counting.ForThread([&](auto counts) {
        auto hit = [&](const double* xy, std::size_t, const std::uint32_t* keys,
                       std::size_t count) {
          for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t column, row;
            if (samples_.Locate({xy[2 * i], xy[2 * i + 1]}, column, row)) {
              counts.Hit(column, row, keys != nullptr ? keys[i] : 0);
            }
          }
        };
        draw(hit);
      });
    });
    counting.Finish();
    return complete;
  }

 private:
  Picture picture_;
  SparePictures spares_;  // the threads' own pictures, from round to round
  FernSamples samples_;
  std::uint32_t threads_;
  FernChains chains_;
};

// The samples that `locator` places points of (xy, stride, count) in, to take(samples, n) a
// piece at a time.
template <class Take>
void ForPieces(const ifs::SampleLocator& locator, const double* xy, std::size_t stride,
               std::size_t count, Take&& take) {
  constexpr std::size_t kPiece = 512;
  std::uint32_t samples[kPiece];
  for (std::size_t done = 0; done < count; done += kPiece) {
    std::size_t n = 0;
    locator.Locate(xy + done * stride, stride, std::min(kPiece, count - done),
                   [&](std::size_t, std::uint32_t column, std::uint32_t row) {
                     samples[n++] = locator.SampleIndex(column, row);
                   });
    take(samples, n);
  }
}

// The points or hits of some chains' points as shown (an entry's, or the fern's), in a view.
template <class Chains>
class InView final : public Drawing::Kind {
 public:
  // The chains made of the plan and `args`.
  template <class... Args>
  explicit InView(const Plan& plan, const Args&... args)
      : picture_(
            plan.style == Style::kPoints
                ? Picture(std::in_place_type<ifs::PointsPicture>, ViewOf(plan))
                : Picture(std::in_place_type<ifs::DensityPicture>, ViewOf(plan), KeyColors(plan))),
        threads_(plan.threads),
        chains_(plan, args...) {}
  const Picture& GetPicture() const override { return picture_; }
  bool Draw(std::uint64_t drawn, std::uint64_t target, RoundTally& round) override {
    if (auto* lit = std::get_if<ifs::PointsPicture>(&picture_)) {
      const ifs::SampleLocator locator(lit->GetView());
      const bool alone = threads_ == 1;
      return chains_.DrawPoints(drawn, target, round, [&](auto&& draw) {
        auto plot = [&](const double* xy, std::size_t stride, const std::uint32_t*,
                        std::size_t count) {
          if (!alone) {
            locator.Locate(xy, stride, count,
                           [lit](std::size_t, std::uint32_t column, std::uint32_t row) {
                             lit->LightShared(column, row);
                           });
            return;
          }
          ForPieces(locator, xy, stride, count, [lit](const std::uint32_t* samples, std::size_t n) {
            lit->LightAll(samples, n);
          });
        };
        draw(plot);
      });
    }
    auto& picture = std::get<ifs::DensityPicture>(picture_);
    const ifs::SampleLocator locator(picture.GetView());
    DensityCounting counting(picture, threads_, target - drawn, &spares_);
    const bool complete = chains_.DrawPoints(drawn, target, round, [&](auto&& draw) {
      counting.ForThread([&](auto counts) {
        auto hit = [&](const double* xy, std::size_t stride, const std::uint32_t* keys,
                       std::size_t count) {
          if constexpr (requires { counts.CountAll(nullptr, 0); }) {
            // Every sample of the block first, then their counts: the counts' loads, which
            // mostly miss the caches, then wait on nothing but each other.
            ForPieces(locator, xy, stride, count, [&](const std::uint32_t* samples, std::size_t n) {
              counts.CountAll(samples, n);
            });
          } else {
            locator.Locate(xy, stride, count,
                           [&](std::size_t i, std::uint32_t column, std::uint32_t row) {
                             counts.Hit(column, row, keys != nullptr ? keys[i] : 0);
                           });
          }
        };
        draw(hit);
      });
    });
    counting.Finish();
    return complete;
  }

 private:
  Picture picture_;
  SparePictures spares_;  // the threads' own pictures, from round to round
  std::uint32_t threads_;
  Chains chains_;
};

std::unique_ptr<Drawing::Kind> KindOf(const Plan& plan) {
  if (plan.entry != nullptr) return std::make_unique<InView<EntryChains>>(plan);
  if (plan.InView()) {
    const bool keyed = plan.style == Style::kDensity && plan.coloring != MapColoring::kNone;
    return std::make_unique<InView<FernChains>>(plan, keyed);
  }
  if (plan.style == Style::kPoints) return std::make_unique<FernPress>(plan);
  // With one sample a pixel and one colour, a hit is the press's pixel, which the fast chain
  // gives; otherwise each point is needed whole.
  if (plan.supersample == 1 && plan.coloring == MapColoring::kNone) {
    return std::make_unique<FernPixelDensity>(plan);
  }
  return std::make_unique<FernSampleDensity>(plan);
}

// The program's fern as an entry, for its attractor's hull: its maps in the single form that
// its chain steps, their weights the differences of its thresholds.
ifs::Entry FernAsEntry() {
  ifs::Entry fern{.name = "fern",
                  .dimensions = ifs::Dimensions::k2D,
                  .maps = ifs::MapList(ifs::Dimensions::k2D),
                  .line = 0,
                  .source = ""};
  const long double weights[] = {0.85L, 0.92L - 0.85L, 0.99L - 0.92L, 1 - 0.99L};
  for (std::size_t k = 0; k < 4; ++k) {
    const fern::ExtendedMap& m = fern::kExtendedMaps[k];
    const long double numbers[] = {m.a, m.b, m.c, m.d, 0, m.f, weights[k]};
    fern.maps.Append(numbers);
  }
  return fern;
}

}  // namespace

Drawing::Drawing(const Plan& plan) : kind_(KindOf(plan)), final_points_(plan.chains.points) {}

Drawing::~Drawing() = default;

const Picture& Drawing::GetPicture() const {
  return kind_->GetPicture();
}

bool Drawing::DrawTo(std::uint64_t points, const ProgressReport& report) {
  const std::uint64_t target = std::max(drawn_, std::min(points, final_points_));
  if (cancelled_.load(std::memory_order_relaxed)) return false;
  // The first round runs even for no points: it starts every chain, and an entry's start may
  // already fail.
  if (target == drawn_ && started_) return true;
  started_ = true;
  RoundTally round(drawn_, cancelled_, report);
  if (!kind_->Draw(drawn_, target, round)) return false;
  drawn_ = target;
  if (report) report(drawn_);
  return true;
}

ifs::Region MeasureExtent(const Plan& plan, const ProgressReport& report) {
  struct Extent {
    ifs::ExtentSink extent;
    bool any = false;
  };
  std::mutex mutex;
  std::vector<Extent> extents;
  EntryChains chains(plan);
  const std::atomic<bool> never_cancelled{false};
  RoundTally round(0, never_cancelled, report);
  chains.DrawPoints(0, plan.chains.points, round, [&](auto&& draw) {
    Extent mine;
    auto measure = [&mine](const double* xy, std::size_t stride, const std::uint32_t*,
                           std::size_t count) {
      for (std::size_t i = 0; i < count; ++i) mine.extent({xy[i * stride], xy[i * stride + 1]}, 0);
      mine.any |= count > 0;
    };
    draw(measure);
    const std::lock_guard lock(mutex);
    extents.push_back(mine);
  });
  ifs::ExtentSink extent;
  for (const Extent& part : extents) {
    if (!part.any) continue;
    const ifs::Region region = part.extent.Extent();
    extent({region.x_min, region.y_min}, 0);
    extent({region.x_max, region.y_max}, 0);
  }
  return extent.Extent();
}

std::optional<ifs::Region> HullExtent(const Plan& plan) {
  const ifs::Entry fern = FernAsEntry();
  const ifs::Entry& entry = plan.entry != nullptr ? *plan.entry : fern;
  const ifs::ChainTables tables(entry);
  std::vector<char> chosen(entry.maps.size());
  for (std::size_t i = 0; i < chosen.size(); ++i) chosen[i] = tables.Cuts().CanChoose(i);
  // std::vector<bool> holds no bools a span can see.
  const std::unique_ptr<bool[]> marks(new bool[chosen.size()]);
  for (std::size_t i = 0; i < chosen.size(); ++i) marks[i] = chosen[i] != 0;
  const std::optional<ifs::AttractorHull> hull =
      ifs::FindAttractorHull(entry, std::span<const bool>(marks.get(), chosen.size()));
  if (!hull) return std::nullopt;
  return ifs::ShownExtent(*hull, plan.projection.value_or(ifs::Projection()));
}

}  // namespace render
