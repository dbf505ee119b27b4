#pragma once
// How the threads of a round count their hits in a density picture: a lone thread straight into
// the picture; several, each into a blank picture of its own, as far as the budget for those
// allows, and the others atomically into the shared one. Atomic counts of the hottest samples
// would pass between the processors' caches at nearly every hit. The own pictures are added to
// the shared one once every thread has ended, as no thread counts into it any more then. The
// counts and colours are sums, so the picture is the same whichever thread counts where.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "ifs/density_picture.hpp"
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

// The threads' own density pictures take at most the shared picture's size again, or this much
// where that is larger: with many threads, a picture each would multiply the memory of a render.
inline constexpr std::size_t kOwnPicturesBytes = std::size_t{256} << 20;

// The threads' own pictures of a drawing, kept from one round to the next, so that a drawing in
// many rounds clears them instead of making them anew: memory never touched before costs a fault
// of the kernel at every page.
using SparePictures = std::vector<ifs::DensityPicture>;

class DensityCounting {
 public:
  // `spares`, where given, are taken before any picture is made, and the own pictures go back
  // there once added.
  DensityCounting(ifs::DensityPicture& picture, std::uint32_t threads,
                  SparePictures* spares = nullptr)
      : picture_(picture),
        spares_(spares),
        threads_(threads),
        shared_(threads > 1),
        own_pictures_left_(shared_ ? std::max(picture.Bytes(), kOwnPicturesBytes) /
                                         std::max<std::size_t>(picture.Bytes(), 1)
                                   : 0) {
    // Room for every thread's own picture, and one more for a round finished on the calling
    // thread, so that none is lost to a failed allocation once counted.
    own_pictures_.reserve(static_cast<std::size_t>(
        std::min<std::ptrdiff_t>(std::ptrdiff_t{threads} + 1, own_pictures_left_.load())));
  }
  // Every own picture added to the shared one.
  ~DensityCounting() {
    if (own_pictures_.empty()) return;
    // Shares taken in turn rather than one a thread: where fewer threads can be made than asked
    // for, those that run add the others' shares too.
    const std::uint32_t shares = threads_;
    std::atomic<std::uint32_t> next{0};
    RunOnThreads(
        threads_,
        [&](std::uint32_t) {
          for (std::uint32_t share; (share = next.fetch_add(1)) < shares;) {
            for (const ifs::DensityPicture& own : own_pictures_) picture_.Add(own, share, shares);
          }
        },
        nullptr);
    if (spares_ != nullptr) {
      for (ifs::DensityPicture& own : own_pictures_) spares_->push_back(std::move(own));
    }
  }
  DensityCounting(const DensityCounting&) = delete;
  DensityCounting& operator=(const DensityCounting&) = delete;

  // Calls draw(sink) for one thread, on that thread, with a DensitySink; once for each of the
  // `threads` threads, and once more at most on the calling thread after them.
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
    if (spares_ != nullptr) {
      std::unique_lock lock(adding_);
      if (!spares_->empty()) {
        ifs::DensityPicture spare = std::move(spares_->back());
        spares_->pop_back();
        lock.unlock();
        spare.Clear();
        return spare;
      }
    }
    try {
      return picture_.Blank();
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
  }

  ifs::DensityPicture& picture_;
  SparePictures* spares_;
  std::uint32_t threads_;
  bool shared_;
  std::atomic<std::ptrdiff_t> own_pictures_left_;
  std::mutex adding_;
  std::vector<ifs::DensityPicture> own_pictures_;  // in the order their threads ended
};

}  // namespace render
