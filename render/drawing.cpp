#include "render/drawing.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "fern/drawing_geometry.hpp"
#include "fern/engine/two_thread_chain.hpp"
#include "fern/press.hpp"
#include "ifs/chain.hpp"
#include "ifs/sample_grid.hpp"
#include "render/chain_pool.hpp"
#include "render/fern_group.hpp"
#include "render/fern_samples.hpp"
#include "render/point_chain_group.hpp"
#include "render/threads.hpp"

namespace render {

namespace {

using Clock = std::chrono::steady_clock;

// The points of every thread of a round, for the progress report, and whether the drawing is
// still wanted.
class RoundTally {
 public:
  RoundTally(std::uint64_t before, const std::atomic<bool>& cancelled, const ProgressReport& report)
      : before_(before), cancelled_(cancelled), report_(report) {}

  void Add(std::uint64_t points) { drawn_.fetch_add(points, std::memory_order_relaxed); }
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
  // On the calling thread only, at most every few milliseconds.
  void Report() {
    if (!report_) return;
    const Clock::time_point now = Clock::now();
    if (now - last_ < std::chrono::milliseconds(20)) return;
    last_ = now;
    report_(before_ + drawn_.load(std::memory_order_relaxed));
  }

 private:
  std::uint64_t before_;
  std::atomic<std::uint64_t> drawn_{0};
  const std::atomic<bool>& cancelled_;
  const ProgressReport& report_;
  Clock::time_point last_{};
};

// One thread's part of the tally, as the drawing loops take it: points drawn so far by the
// loop in, whether to go on out.
class ThreadTally {
 public:
  ThreadTally(RoundTally& round, bool calling_thread)
      : round_(round), calling_thread_(calling_thread) {}
  ~ThreadTally() { round_.Add(unsent_); }
  ThreadTally(const ThreadTally&) = delete;
  ThreadTally& operator=(const ThreadTally&) = delete;

  bool operator()(std::uint64_t drawn) {
    unsent_ += drawn - told_;
    told_ = drawn;
    // Added in lumps, so that the threads' additions do not keep the count moving between the
    // processors' caches.
    if (unsent_ >= kPointsPerAdd) {
      round_.Add(unsent_);
      unsent_ = 0;
    }
    if (calling_thread_) round_.Report();
    return !round_.Cancelled();
  }

 private:
  static constexpr std::uint64_t kPointsPerAdd = std::uint64_t{1} << 16;
  RoundTally& round_;
  bool calling_thread_;
  std::uint64_t told_ = 0;
  std::uint64_t unsent_ = 0;
};

// Runs work(tally) on the plan's threads for a round; returns whether the round was not
// cancelled.
bool RunRound(std::uint32_t threads, RoundTally& round,
              const std::function<bool(ThreadTally&)>& work) {
  std::atomic<bool> stopped{false};
  RunOnThreads(
      threads,
      [&](std::uint32_t t) {
        ThreadTally tally(round, t == 0);
        if (!work(tally)) stopped.store(true, std::memory_order_relaxed);
      },
      [&] { round.Report(); });
  return !stopped.load() && !round.Cancelled();
}

// The fern's chains on the engine's fast path, each point's pixel to a sink of the thread's: a
// lone chain on two threads where there are more than one, else groups of chains shared out
// among the threads.
class FernChains {
 public:
  FernChains(const Plan& plan)
      : geometry_(fern::DrawingGeometry::For(static_cast<std::int32_t>(plan.width),
                                             static_cast<std::int32_t>(plan.height))),
        threads_(plan.threads) {
    if (plan.chains.chains == 1 && plan.threads > 1) {
      lone_.emplace(plan.chains.SeedOf(0));
    } else {
      pool_.emplace(FernChainGroup::Context{}, plan.chains, plan.threads);
    }
  }

  const fern::DrawingGeometry& Geometry() const { return geometry_; }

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
    return RunRound(threads_, round, [&](ThreadTally& tally) {
      bool going = true;
      with_sink([&](auto&& sink) { going = DrawFernGroups(geometry_, *pool_, sink, tally); });
      return going;
    });
  }

 private:
  fern::DrawingGeometry geometry_;
  std::uint32_t threads_;
  std::optional<fern::FernChain> lone_;
  std::optional<ChainPool<FernChainGroup>> pool_;
};

// What makes an entry's chain from its seed.
struct EntryChains {
  const ifs::Entry* entry;
  ifs::Chain operator()(std::uint32_t seed) const { return ifs::Chain(*entry, seed); }
};
// What makes the fern's plain chain, whose points come with their maps.
struct FernPointChains {
  FernPointChain operator()(std::uint32_t seed) const { return FernPointChain(seed); }
};

// Chains whose points come with their maps, one group a chain, shared out among the threads.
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

// Hits counted in a density picture: plainly where one thread draws, atomically where several
// do.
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

// How the threads of a round count their hits: a lone thread straight into the picture; several,
// each into a blank picture of its own, as far as the budget for those allows, and the others
// atomically into the shared one. Atomic counts of the hottest samples would pass between the
// processors' caches at nearly every hit. The own pictures are added to the shared one once
// every thread has ended, as no thread counts into it any more then. The counts are sums, so the
// picture is the same whichever thread counts where.
class DensityCounting {
 public:
  DensityCounting(ifs::DensityPicture& picture, std::uint32_t threads)
      : picture_(picture),
        shared_(threads > 1),
        own_pictures_left_(shared_ ? std::max(picture.Bytes(), kOwnPicturesBytes) /
                                         std::max<std::size_t>(picture.Bytes(), 1)
                                   : 0) {}
  ~DensityCounting() {
    for (const ifs::DensityPicture& own : own_pictures_) picture_.Add(own);
  }

  // Calls draw(sink) for one thread, on that thread.
  template <class Draw>
  void ForThread(Draw&& draw) {
    if (!shared_) return draw(DensitySink<false>(picture_));
    if (std::optional<ifs::DensityPicture> own = OwnPicture()) {
      draw(DensitySink<false>(*own));
      const std::lock_guard lock(adding_);
      own_pictures_.push_back(std::move(*own));
      return;
    }
    draw(DensitySink<true>(picture_));
  }

 private:
  // A blank picture for a thread of its own, while the budget lasts and memory allows.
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
  std::vector<ifs::DensityPicture> own_pictures_;
};

// A density picture's colours depend on the order of the hits once a pixel has kColorHits of
// them, so such a picture is drawn by one thread, in the order of its chains.
std::uint32_t DensityThreads(const Plan& plan) {
  return plan.color_by_map && plan.chains.points > ifs::kColorHits ? 1 : plan.threads;
}

ifs::SampleGrid GridOf(const Plan& plan) {
  return ifs::SampleGrid(plan.width, plan.height, plan.supersample);
}

ifs::View ViewOf(const Plan& plan) {
  const ifs::SampleGrid grid = GridOf(plan);
  if (plan.view) return ifs::View::Showing(*plan.view, grid);
  if (plan.extent) return ifs::View::Fitting(*plan.extent, grid);
  throw std::logic_error("an entry's plan has neither a view nor an extent to fit");
}

Plan WithThreads(Plan plan, std::uint32_t threads) {
  plan.threads = threads;
  return plan;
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
      : picture_(std::in_place_type<ifs::DensityPicture>, GridOf(plan), false),
        threads_(plan.threads),
        chains_(plan) {}
  const Picture& GetPicture() const override { return picture_; }
  bool Draw(std::uint64_t drawn, std::uint64_t target, RoundTally& round) override {
    auto& picture = std::get<ifs::DensityPicture>(picture_);
    const ifs::SampleGrid grid = picture.Grid();
    DensityCounting counting(picture, threads_);
    return chains_.Draw(drawn, target, round, [&](auto&& draw) {
      counting.ForThread([&](auto counts) {
        draw([&](fern::PixelPosition p) {
          const auto x = static_cast<std::uint32_t>(p.x);
          const auto y = static_cast<std::uint32_t>(p.y);
          if (x < grid.Width() && y < grid.Height()) counts.Hit(x, y, 0);
        });
      });
    });
  }

 private:
  Picture picture_;
  std::uint32_t threads_;
  FernChains chains_;
};

// The fern's hits in samples finer than a pixel, or coloured by map: each point whole, with its
// map, from the plain chain.
class FernSampleDensity final : public Drawing::Kind {
 public:
  explicit FernSampleDensity(const Plan& plan)
      : picture_(std::in_place_type<ifs::DensityPicture>, GridOf(plan), plan.color_by_map),
        samples_(fern::DrawingGeometry::For(static_cast<std::int32_t>(plan.width),
                                            static_cast<std::int32_t>(plan.height)),
                 GridOf(plan)),
        threads_(DensityThreads(plan)),
        chains_(WithThreads(plan, threads_), FernPointChains{}) {}
  const Picture& GetPicture() const override { return picture_; }
  bool Draw(std::uint64_t, std::uint64_t target, RoundTally& round) override {
    DensityCounting counting(std::get<ifs::DensityPicture>(picture_), threads_);
    return chains_.Draw(target, round, [&](auto&& draw) {
      counting.ForThread([&](auto counts) {
        auto hit = [&](fern::FernPoint p, std::size_t map) {
          std::uint32_t column, row;
          if (samples_.Locate(p, column, row)) counts.Hit(column, row, map);
        };
        draw(hit);
      });
    });
  }

 private:
  Picture picture_;
  FernSamples samples_;
  std::uint32_t threads_;
  PointChains<FernPointChains> chains_;
};

// The samples an entry's points visit.
class EntryPoints final : public Drawing::Kind {
 public:
  explicit EntryPoints(const Plan& plan)
      : picture_(std::in_place_type<ifs::PointsPicture>, ViewOf(plan)),
        chains_(plan, EntryChains{plan.entry}) {}
  const Picture& GetPicture() const override { return picture_; }
  bool Draw(std::uint64_t, std::uint64_t target, RoundTally& round) override {
    auto& lit = std::get<ifs::PointsPicture>(picture_);
    return chains_.Draw(target, round, [&](auto&& draw) {
      auto plot = [&lit](ifs::Point p, std::size_t) { lit.PlotShared(p); };
      draw(plot);
    });
  }

 private:
  Picture picture_;
  PointChains<EntryChains> chains_;
};

// An entry's hits.
class EntryDensity final : public Drawing::Kind {
 public:
  explicit EntryDensity(const Plan& plan)
      : picture_(std::in_place_type<ifs::DensityPicture>, ViewOf(plan), plan.color_by_map),
        threads_(DensityThreads(plan)),
        chains_(WithThreads(plan, threads_), EntryChains{plan.entry}) {}
  const Picture& GetPicture() const override { return picture_; }
  bool Draw(std::uint64_t, std::uint64_t target, RoundTally& round) override {
    DensityCounting counting(std::get<ifs::DensityPicture>(picture_), threads_);
    return chains_.Draw(target, round, [&](auto&& draw) {
      counting.ForThread([&](auto counts) { draw(counts); });
    });
  }

 private:
  Picture picture_;
  std::uint32_t threads_;
  PointChains<EntryChains> chains_;
};

std::unique_ptr<Drawing::Kind> KindOf(const Plan& plan) {
  if (plan.entry != nullptr) {
    if (plan.style == Style::kPoints) return std::make_unique<EntryPoints>(plan);
    return std::make_unique<EntryDensity>(plan);
  }
  if (plan.style == Style::kPoints) return std::make_unique<FernPress>(plan);
  // With one sample a pixel and one colour, a hit is the press's pixel, which the fast chain
  // gives; otherwise each point is needed whole.
  if (plan.supersample == 1 && !plan.color_by_map) return std::make_unique<FernPixelDensity>(plan);
  return std::make_unique<FernSampleDensity>(plan);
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
  // The extent of a thread's points, and whether it had any; a cache line each, as every point
  // updates it.
  struct alignas(64) ThreadExtent {
    void operator()(ifs::Point p, std::size_t map) {
      any = true;
      extent(p, map);
    }
    ifs::ExtentSink extent;
    bool any = false;
  };
  std::mutex mutex;
  std::vector<ThreadExtent> extents;
  PointChains<EntryChains> chains(plan, EntryChains{plan.entry});
  const std::atomic<bool> never_cancelled{false};
  RoundTally round(0, never_cancelled, report);
  chains.Draw(plan.chains.points, round, [&](auto&& draw) {
    ThreadExtent mine;
    draw(mine);
    const std::lock_guard lock(mutex);
    extents.push_back(mine);
  });
  ifs::ExtentSink extent;
  for (const ThreadExtent& part : extents) {
    if (!part.any) continue;
    const ifs::Region region = part.extent.Extent();
    extent({region.x_min, region.y_min}, 0);
    extent({region.x_max, region.y_max}, 0);
  }
  return extent.Extent();
}

}  // namespace render
