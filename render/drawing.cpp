#include "render/drawing.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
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
#include "render/point_chain_group.hpp"
#include "render/round.hpp"

namespace render {

namespace {

// The fern's chains on the engine's fast path, each point's pixel to a sink of the thread's: a
// lone chain on two threads where there are more than one, else groups of chains shared out
// among the threads.
class FernChains {
 public:
  explicit FernChains(const Plan& plan)
      : geometry_(fern::DrawingGeometry::For(static_cast<std::int32_t>(plan.width),
                                             static_cast<std::int32_t>(plan.height))),
        threads_(plan.threads) {
    if (plan.chains.chains == 1 && plan.threads > 1) {
      lone_.emplace(plan.chains.SeedOf(0));
    } else {
      pool_.emplace(FernChainGroup::Context{}, plan.chains, plan.threads);
    }
  }

  // Draws the round from `drawn` to `target` points in all; with_sink(draw) calls draw(sink) with
  // the sink of the calling thread.
  template <class WithSink>
  bool Draw(std::uint64_t drawn, std::uint64_t target, RoundTally& round, WithSink&& with_sink) {
    if (lone_) {
      ThreadTally tally(round, true);
      bool going = true;
      with_sink([&](auto&& sink) {
        std::uint64_t taken = 0;
        going = fern::RunChainOnTwoThreads(*lone_, target - drawn,
                                           [&](std::span<const fern::FernPoint> points) {
                                             geometry_.PixelsFor(points, sink);
                                             taken += points.size();
                                             return tally(taken);
                                           });
      });
      return going && !round.Cancelled();
    }
    pool_->SetRound(target);
    const auto work = [&](NoMemory no_memory) {
      return [&, no_memory](ThreadTally& tally) {
        bool going = true;
        with_sink([&](auto&& sink) {
          going = DrawFernGroups(geometry_, *pool_, sink, tally, no_memory);
        });
        return going;
      };
    };
    const bool complete = RunRound(threads_, round, work(NoMemory::kLeaveToOthers));
    // What threads without memory left undone, the calling thread draws alone.
    if (complete && !pool_->RoundDone()) return RunRound(1, round, work(NoMemory::kThrow));
    return complete;
  }

 private:
  fern::DrawingGeometry geometry_;
  std::uint32_t threads_;
  std::optional<fern::FernChain> lone_;
  std::optional<ChainPool<FernChainGroup>> pool_;
};

// The fern's plain chain, its points with the keys of their colours.
class KeyedFernChain {
 public:
  KeyedFernChain(std::uint32_t seed, const MapKeys& keys) : chain_(seed), keys_(keys) {}
  template <class Sink>
  void Plot(std::uint64_t points, Sink& sink) {
    auto keyed = [&](fern::FernPoint p, std::size_t map) {
      sink(p, keys_.Next(static_cast<std::uint32_t>(map)));
    };
    chain_.Plot(points, keyed);
  }

 private:
  FernPointChain chain_;
  MapKeys::Chain keys_;
};
struct FernPointChains {
  const MapKeys* keys;
  KeyedFernChain operator()(std::uint32_t seed) const { return KeyedFernChain(seed, *keys); }
};

// Chains whose points come with their keys, one group a chain, shared out among the threads.
template <class Chains>
class PointChains {
 public:
  PointChains(const Plan& plan, const Chains& chains)
      : threads_(plan.threads), pool_(chains, plan.chains, plan.threads) {}

  // Draws the round up to `target` points in all; with_sink(draw) calls draw(sink) with the sink
  // of the calling thread. Throws the failure of the first chain that failed.
  template <class WithSink>
  bool Draw(std::uint64_t target, RoundTally& round, WithSink&& with_sink) {
    pool_.SetRound(target);
    const bool complete = RunRound(threads_, round, [&](ThreadTally& tally) {
      bool going = true;
      with_sink([&](auto&& sink) { going = DrawPointGroups(pool_, failures_, sink, tally); });
      return going;
    });
    failures_.Rethrow();
    return complete;
  }

 private:
  std::uint32_t threads_;
  ChainPool<PointChainGroup<Chains>> pool_;
  ChainFailures failures_;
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

  // Draws the round up to `target` points in all; with_sink(draw) calls draw(sink) with the sink
  // of the calling thread. Throws the failure of the first chain that failed.
  template <class WithSink>
  bool Draw(std::uint64_t target, RoundTally& round, WithSink&& with_sink) {
    pool_.SetRound(target);
    const ifs::Projection* projection = projection_ ? &*projection_ : nullptr;
    const auto work = [&](NoMemory no_memory) {
      return [&, no_memory](ThreadTally& tally) {
        bool going = true;
        with_sink([&](auto&& sink) {
          going = DrawEntryGroups(pool_, failures_, projection, sink, tally, no_memory);
        });
        return going;
      };
    };
    bool complete = RunRound(threads_, round, work(NoMemory::kLeaveToOthers));
    // What threads without memory left undone, the calling thread draws alone.
    if (complete && !pool_.RoundDone()) complete = RunRound(1, round, work(NoMemory::kThrow));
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
        chains_(plan) {
    auto& canvas = std::get<fern::IndexedCanvas>(picture_);
    fern::ClearPaintBox(canvas, canvas.Width(), canvas.Height());
  }
  const Picture& GetPicture() const override { return picture_; }
  bool Draw(std::uint64_t drawn, std::uint64_t target, RoundTally& round) override {
    const fern::IndexedCanvas::SharedPen pen =
        std::get<fern::IndexedCanvas>(picture_).PenFor(fern::kFernColor);
    return chains_.Draw(drawn, target, round, [&](auto&& draw) {
      draw([&pen](fern::PixelPosition p) { pen.SetPixel(p.x, p.y); });
    });
  }

 private:
  Picture picture_;
  FernChains chains_;
};

// The fern's hits in one sample a pixel and one colour: the press's pixels, from the fast chain.
class FernPixelDensity final : public Drawing::Kind {
 public:
  explicit FernPixelDensity(const Plan& plan)
      : picture_(std::in_place_type<ifs::DensityPicture>, GridOf(plan)),
        threads_(plan.threads),
        chains_(plan) {}
  const Picture& GetPicture() const override { return picture_; }
  bool Draw(std::uint64_t drawn, std::uint64_t target, RoundTally& round) override {
    auto& picture = std::get<ifs::DensityPicture>(picture_);
    const ifs::SampleGrid grid = picture.Grid();
    DensityCounting counting(picture, threads_, target - drawn);
    const bool complete = chains_.Draw(drawn, target, round, [&](auto&& draw) {
      counting.ForThread([&](auto counts) {
        draw([&](fern::PixelPosition p) {
          const auto x = static_cast<std::uint32_t>(p.x);
          const auto y = static_cast<std::uint32_t>(p.y);
          if (x < grid.Width() && y < grid.Height()) counts.Hit(x, y, 0);
        });
      });
    });
    counting.Finish();
    return complete;
  }

 private:
  Picture picture_;
  std::uint32_t threads_;
  FernChains chains_;
};

// The fern's hits in samples finer than a pixel, or coloured by them, by the press's geometry:
// each point whole, with its key, from the plain chain.
class FernSampleDensity final : public Drawing::Kind {
 public:
  explicit FernSampleDensity(const Plan& plan)
      : picture_(std::in_place_type<ifs::DensityPicture>, GridOf(plan), KeyColors(plan)),
        samples_(fern::DrawingGeometry::For(static_cast<std::int32_t>(plan.width),
                                            static_cast<std::int32_t>(plan.height)),
                 GridOf(plan)),
        keys_(plan.coloring, 4),
        threads_(plan.threads),
        chains_(plan, FernPointChains{&keys_}) {}
  const Picture& GetPicture() const override { return picture_; }
  bool Draw(std::uint64_t drawn, std::uint64_t target, RoundTally& round) override {
    DensityCounting counting(std::get<ifs::DensityPicture>(picture_), threads_, target - drawn);
    const bool complete = chains_.Draw(target, round, [&](auto&& draw) {
      counting.ForThread([&](auto counts) {
        auto hit = [&](fern::FernPoint p, std::size_t key) {
          std::uint32_t column, row;
          if (samples_.Locate(p, column, row)) counts.Hit(column, row, key);
        };
        draw(hit);
      });
    });
    counting.Finish();
    return complete;
  }

 private:
  Picture picture_;
  FernSamples samples_;
  MapKeys keys_;
  std::uint32_t threads_;
  PointChains<FernPointChains> chains_;
};

// The fern's points or hits in a view: its plain chain, each point placed as an entry's is.
class FernInView final : public Drawing::Kind {
 public:
  explicit FernInView(const Plan& plan)
      : picture_(
            plan.style == Style::kPoints
                ? Picture(std::in_place_type<ifs::PointsPicture>, ViewOf(plan))
                : Picture(std::in_place_type<ifs::DensityPicture>, ViewOf(plan), KeyColors(plan))),
        keys_(plan.coloring, 4),
        threads_(plan.threads),
        chains_(plan, FernPointChains{&keys_}) {}
  const Picture& GetPicture() const override { return picture_; }
  bool Draw(std::uint64_t drawn, std::uint64_t target, RoundTally& round) override {
    if (auto* lit = std::get_if<ifs::PointsPicture>(&picture_)) {
      return chains_.Draw(target, round, [&](auto&& draw) {
        auto plot = [lit](fern::FernPoint p, std::size_t) { lit->PlotShared({p.x, p.y}); };
        draw(plot);
      });
    }
    DensityCounting counting(std::get<ifs::DensityPicture>(picture_), threads_, target - drawn);
    const bool complete = chains_.Draw(target, round, [&](auto&& draw) {
      counting.ForThread([&](auto counts) {
        auto hit = [&counts](fern::FernPoint p, std::size_t key) { counts({p.x, p.y}, key); };
        draw(hit);
      });
    });
    counting.Finish();
    return complete;
  }

 private:
  Picture picture_;
  MapKeys keys_;
  std::uint32_t threads_;
  PointChains<FernPointChains> chains_;
};

// An entry's points or hits, as shown, in its view.
class EntryInView final : public Drawing::Kind {
 public:
  explicit EntryInView(const Plan& plan)
      : picture_(
            plan.style == Style::kPoints
                ? Picture(std::in_place_type<ifs::PointsPicture>, ViewOf(plan))
                : Picture(std::in_place_type<ifs::DensityPicture>, ViewOf(plan), KeyColors(plan))),
        threads_(plan.threads),
        chains_(plan) {}
  const Picture& GetPicture() const override { return picture_; }
  bool Draw(std::uint64_t drawn, std::uint64_t target, RoundTally& round) override {
    if (auto* lit = std::get_if<ifs::PointsPicture>(&picture_)) {
      const ifs::SampleLocator locator(lit->GetView());
      return chains_.Draw(target, round, [&](auto&& draw) {
        auto plot = [&](const double* xy, std::size_t stride, const std::uint32_t*,
                        std::size_t count) {
          locator.Locate(xy, stride, count,
                         [lit](std::size_t, std::uint32_t column, std::uint32_t row) {
                           lit->LightShared(column, row);
                         });
        };
        draw(plot);
      });
    }
    auto& picture = std::get<ifs::DensityPicture>(picture_);
    const ifs::SampleLocator locator(picture.GetView());
    DensityCounting counting(picture, threads_, target - drawn);
    const bool complete = chains_.Draw(target, round, [&](auto&& draw) {
      counting.ForThread([&](auto counts) {
        auto hit = [&](const double* xy, std::size_t stride, const std::uint32_t* keys,
                       std::size_t count) {
          if constexpr (requires { counts.CountAll(nullptr, 0); }) {
            std::uint32_t samples[EntryChainGroup::kBlock];
            std::size_t n = 0;
            const std::uint32_t columns = picture.Grid().Columns();
            locator.Locate(xy, stride, count,
                           [&](std::size_t, std::uint32_t column, std::uint32_t row) {
                             samples[n++] = row * columns + column;
                           });
            counts.CountAll(samples, n);
          } else {
            locator.Locate(xy, stride, count,
                           [&](std::size_t i, std::uint32_t column, std::uint32_t row) {
                             counts.Hit(column, row, keys[i]);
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
  std::uint32_t threads_;
  EntryChains chains_;
};

std::unique_ptr<Drawing::Kind> KindOf(const Plan& plan) {
  if (plan.entry != nullptr) return std::make_unique<EntryInView>(plan);
  if (plan.InView()) return std::make_unique<FernInView>(plan);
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
  chains.Draw(plan.chains.points, round, [&](auto&& draw) {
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
