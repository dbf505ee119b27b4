#pragma once
// A round of a drawing on its threads: the points every thread has drawn, for the progress
// report, and whether the drawing is still wanted.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace render {

// Called with the points drawn in all so far, on the thread that draws, a few times a second at
// least while a drawing runs.
using ProgressReport = std::function<void(std::uint64_t)>;

class RoundTally {
 public:
  // `before` is the points drawn before the round.
  RoundTally(std::uint64_t before, const std::atomic<bool>& cancelled, const ProgressReport& report)
      : before_(before), cancelled_(cancelled), report_(report) {}

  void Add(std::uint64_t points) { drawn_.fetch_add(points, std::memory_order_relaxed); }
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
  // On the calling thread only; at most every few milliseconds.
  void Report();

 private:
  std::uint64_t before_;
  std::atomic<std::uint64_t> drawn_{0};
  const std::atomic<bool>& cancelled_;
  const ProgressReport& report_;
  std::chrono::steady_clock::time_point last_{};
};

// One thread's part of the tally, as the drawing loops take it: the points drawn so far by the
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

// Runs work(tally) on `threads` threads for a round (the calling thread one of them); returns
// whether no work stopped early and the round was not cancelled. A work that runs out of memory
// (std::bad_alloc) ends, and the others go on: it must leave nothing half done when it throws.
bool RunRound(std::uint32_t threads, RoundTally& round,
              const std::function<bool(ThreadTally&)>& work);

}  // namespace render
