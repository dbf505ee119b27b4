#pragma once
// How the threads of a round count their hits in a density picture. A picture without colours is
// counted, where the round has hits enough to pay for it, in a byte a sample on each thread
// (ifs::StagedCounts), a quarter of the picture's memory, which the processor's caches hold far
// better; a coloured one, by a lone thread straight into the picture. Several threads count into
// counts or pictures of their own as far as the budget for those allows, and the others
// atomically into the shared picture: atomic counts of the hottest samples would pass between
// the processors' caches at nearly every hit. What each thread kept apart is added to the shared
// picture once every thread has ended, as no thread counts into it any more then. The counts and
// colours are sums, so the picture is the same whichever thread counts where.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "ifs/density_picture.hpp"
#include "ifs/staged_colors.hpp"
#include "ifs/staged_counts.hpp"
#include "render/threads.hpp"

namespace render {

// Hits counted in a density picture: plainly where one thread draws, atomically where several
// do.
template <bool kShared>
class DensitySink {
 public:
  explicit DensitySink(ifs::DensityPicture& picture) : picture_(picture) {}
  void operator()(ifs::Point p, std::size_t key) const {
    if constexpr (kShared) {
      picture_.PlotShared(p, key);
    } else {
      picture_(p, key);
    }
  }
  void Hit(std::uint32_t column, std::uint32_t row, std::size_t key) const {
    if constexpr (kShared) {
      picture_.HitShared(column, row, key);
    } else {
      picture_.Hit(column, row, key);
    }
  }

 private:
  ifs::DensityPicture& picture_;
};

// Hits of a picture without colours counted in a thread's staged counts.
class StagedSink {
 public:
  StagedSink(ifs::StagedCounts& counts, const ifs::DensityPicture& picture)
      : counts_(counts), picture_(picture) {}
  void operator()(ifs::Point p, std::size_t) const {
    std::uint32_t column, row;
    if (picture_.GetView().Locate(p, column, row)) counts_.Hit(column, row);
  }
  void Hit(std::uint32_t column, std::uint32_t row, std::size_t) const { counts_.Hit(column, row); }
  void CountAll(const std::uint32_t* samples, std::size_t count) const {
    counts_.CountAll(samples, count);
  }

 private:
  ifs::StagedCounts& counts_;
  const ifs::DensityPicture& picture_;
};

// Hits of a coloured picture counted in a thread's staged colours.
class StagedColorSink {
 public:
  StagedColorSink(ifs::StagedColors& colors, const ifs::DensityPicture& picture)
      : colors_(colors), picture_(picture) {}
  void operator()(ifs::Point p, std::size_t key) const {
    std::uint32_t column, row;
    if (picture_.GetView().Locate(p, column, row)) colors_.Hit(column, row, key);
  }
  void Hit(std::uint32_t column, std::uint32_t row, std::size_t key) const {
    colors_.Hit(column, row, key);
  }

 private:
  ifs::StagedColors& colors_;
  const ifs::DensityPicture& picture_;
};

// The threads' own counts and pictures take at most the shared picture's size again, or this
// much where that is larger: with many threads, a picture each would multiply the memory of a
// render.
inline constexpr std::size_t kOwnPicturesBytes = std::size_t{256} << 20;

// What the threads of a drawing kept apart, kept from one round to the next, so that a drawing in
// many rounds clears it instead of making it anew: memory never touched before costs a fault of
// the kernel at every page. Only for the rounds of one picture, on as many threads each time.
struct SparePictures {
  std::vector<ifs::DensityPicture> pictures;
  std::vector<ifs::StagedCounts> counts;
  std::vector<ifs::StagedColors> colors;
};

class DensityCounting {
 public:
  // For a round of `points` points in all on `threads` threads. `spares`, where given, are
  // taken before any counts or picture of a thread's own are made, and those go back there once
  // added.
  DensityCounting(ifs::DensityPicture& picture, std::uint32_t threads, std::uint64_t points,
                  SparePictures* spares = nullptr)
      : picture_(picture),
        spares_(spares),
        threads_(threads),
        shared_(threads > 1),
        // A thread's staged counts are added sample by sample at the end: worth it where the
        // thread has a good part of a hit a sample to count.
        staged_(points / threads >= picture.SampleCount() / 16),
        own_bytes_left_(shared_ || staged_ ? std::max(picture.Bytes(), kOwnPicturesBytes) : 0) {
    // Room for what every thread keeps apart, and for a round finished on the calling thread, so
    // that nothing counted is lost to a failed allocation.
    staged_counts_.reserve(std::size_t{threads} + 1);
    staged_colors_.reserve(std::size_t{threads} + 1);
    own_pictures_.reserve(std::size_t{threads} + 1);
    parts_.reserve(std::size_t{threads} + 1);
  }
  // What the threads kept apart added to the shared picture, if Finish has not.
  ~DensityCounting() {
    if (!finished_) {
      TakeParts();
      AddBands();
    }
    if (spares_ == nullptr) return;
    try {
      for (ifs::DensityPicture& own : own_pictures_) spares_->pictures.push_back(std::move(own));
      for (ifs::StagedCounts& own : staged_counts_) spares_->counts.push_back(std::move(own));
      for (ifs::StagedColors& own : staged_colors_) spares_->colors.push_back(std::move(own));
    } catch (const std::bad_alloc&) {
      // A spare lost costs a picture made anew in the next round, nothing more.
    }
  }
  DensityCounting(const DensityCounting&) = delete;
  DensityCounting& operator=(const DensityCounting&) = delete;

  // Adds what the threads kept apart to the shared picture, band by band of its rows on as many
  // threads as drew, once they have all ended.
  void Finish() {
    if (staged_counts_.empty() && staged_colors_.empty() && own_pictures_.empty()) return;
    TakeParts();
    finished_ = true;
    RunOnThreads(
        threads_, [this](std::uint32_t) { AddBands(); }, nullptr);
  }

  // Calls draw(sink) for one thread, on that thread, with a DensitySink, a StagedSink or a
  // StagedColorSink. What the thread counted apart is kept even where draw throws (a thread that
  // runs out of memory for its next group ends so), as its hits are of points drawn.
  template <class Draw>
  void ForThread(Draw&& draw) {
    if (staged_ && picture_.Colored()) {
      if (std::optional<ifs::StagedColors> staged = OwnStagedColors()) {
        return DrawKept(draw, StagedColorSink(*staged, picture_), *staged, staged_colors_);
      }
    } else if (staged_) {
      if (std::optional<ifs::StagedCounts> staged = OwnStagedCounts()) {
        return DrawKept(draw, StagedSink(*staged, picture_), *staged, staged_counts_);
      }
    }
    if (!shared_) return draw(DensitySink<false>(picture_));
    if (std::optional<ifs::DensityPicture> own = OwnPicture()) {
      return DrawKept(draw, DensitySink<false>(*own), *own, own_pictures_);
    }
    draw(DensitySink<true>(picture_));
  }

 private:
  // draw(sink), then `own`, which sink counts into, kept in `kept` (within the room reserved),
  // whether draw returns or throws.
  template <class Draw, class Sink, class Counts>
  void DrawKept(Draw& draw, const Sink& sink, Counts& own, std::vector<Counts>& kept) {
    try {
      draw(sink);
    } catch (...) {
      const std::lock_guard lock(adding_);
      kept.push_back(std::move(own));
      throw;
    }
    const std::lock_guard lock(adding_);
    kept.push_back(std::move(own));
  }

  // Takes `bytes` of the budget, if that much is left.
  bool TakeBudget(std::size_t bytes) {
    std::size_t left = own_bytes_left_.load(std::memory_order_relaxed);
    do {
      if (left < bytes) return false;
    } while (!own_bytes_left_.compare_exchange_weak(left, left - bytes));
    return true;
  }

  // One of `spares`, cleared, where there is one.
  template <class Counts>
  std::optional<Counts> Spare(std::vector<Counts> SparePictures::*spares) {
    if (spares_ == nullptr) return std::nullopt;
    std::unique_lock lock(adding_);
    std::vector<Counts>& left = (*spares_).*spares;
    if (left.empty()) return std::nullopt;
    Counts spare = std::move(left.back());
    left.pop_back();
    lock.unlock();
    spare.Clear();
    return spare;
  }

  // Blank counts of `bytes` for a thread of its own, while the budget lasts and memory allows:
  // one of `spares` where there is one, else make().
  template <class Counts, class Make>
  std::optional<Counts> Own(std::size_t bytes, std::vector<Counts> SparePictures::*spares,
                            Make make) {
    if (!TakeBudget(bytes)) return std::nullopt;
    if (std::optional<Counts> spare = Spare(spares)) return spare;
    try {
      return make();
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
  }

  std::optional<ifs::StagedCounts> OwnStagedCounts() {
    return Own(ifs::StagedCounts::BytesFor(picture_), &SparePictures::counts,
               [&] { return ifs::StagedCounts(picture_, shared_); });
  }
  std::optional<ifs::StagedColors> OwnStagedColors() {
    return Own(ifs::StagedColors::BytesFor(picture_), &SparePictures::colors,
               [&] { return ifs::StagedColors(picture_, shared_); });
  }
  std::optional<ifs::DensityPicture> OwnPicture() {
    return Own(picture_.Bytes(), &SparePictures::pictures, [&] { return picture_.Blank(); });
  }

  // The staged counts' spans, within the room reserved for them.
  void TakeParts() {
    parts_.clear();
    for (const ifs::StagedCounts& staged : staged_counts_) parts_.push_back(staged.Left());
  }

  // Adds the bands of rows no thread has taken yet, until none is left.
  void AddBands() {
    const std::uint32_t rows = picture_.Grid().Height();
    // Bands of about a megabyte of counts: small enough to share out, large enough that taking
    // one costs nothing.
    const std::uint32_t band = static_cast<std::uint32_t>(std::max<std::size_t>(
        1, (std::size_t{1} << 18) / std::max<std::size_t>(1, picture_.SampleCount() / rows)));
    for (;;) {
      const std::uint32_t first = next_band_row_.fetch_add(band);
      if (first >= rows) return;
      const std::uint32_t end = std::min(rows, first + band);
      if (!parts_.empty()) picture_.AddHitsOfSamples(parts_, first, end);
      for (const ifs::StagedColors& staged : staged_colors_) staged.AddTo(first, end);
      for (const ifs::DensityPicture& own : own_pictures_) picture_.Add(own, first, end);
    }
  }

  ifs::DensityPicture& picture_;
  SparePictures* spares_;
  std::uint32_t threads_;
  bool shared_;
  bool staged_;
  std::atomic<std::size_t> own_bytes_left_;
  std::atomic<std::uint32_t> next_band_row_{0};  // the first row of the next band to add
  std::mutex adding_;
  std::vector<ifs::StagedCounts> staged_counts_;      // in the order their threads ended
  std::vector<ifs::StagedColors> staged_colors_;      // the same
  std::vector<ifs::DensityPicture> own_pictures_;     // the same
  std::vector<std::span<const std::uint8_t>> parts_;  // the staged counts', to add
  bool finished_ = false;
};

}  // namespace render
