#include "tools/fern-render/parallel_chains.hpp"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "base/signals.hpp"

namespace fern_render {

namespace {
// Points a range counts by itself before adding them to the shared count, which every thread's
// additions would otherwise keep moving between the processors' caches.
constexpr std::uint64_t kPointsPerReport = std::uint64_t{1} << 16;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr std::uint32_t kNoFailure = std::numeric_limits<std::uint32_t>::max();
}  // namespace

std::uint32_t ProcessorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<std::uint32_t>(count) : 1;
}

ChainRanges::ChainRanges(std::uint32_t chains, std::uint32_t threads)
    : chains_(chains), count_(std::max(std::min(chains, threads), std::uint32_t{1})) {}

std::uint32_t ChainRanges::First(std::uint32_t range) const {
  return static_cast<std::uint32_t>(std::uint64_t{range} * chains_ / count_);
}

class ChainRun {
 public:
  ChainRun(const ChainRanges& ranges, Progress& progress, const DrawRange& draw)
      : ranges_(ranges), progress_(progress), draw_(draw), errors_(ranges.Count()) {}

  void Run() {
    std::vector<std::thread> threads;
    threads.reserve(ranges_.Count() - 1);
    running_ = ranges_.Count() - 1;
    try {
      const base::SignalHold hold;  // inherited by every thread made under it
      for (std::uint32_t range = 1; range < ranges_.Count(); ++range) {
        threads.emplace_back([this, range] {
          Draw(range);
          const std::lock_guard lock(mutex_);
          --running_;
          ended_.notify_one();
        });
      }
    } catch (...) {
      // Fewer threads than asked for (a limit on threads or on memory for their stacks): the
      // calling thread draws the ranges left without one after its own, and the picture is the
      // same, whoever draws a range.
      const std::lock_guard lock(mutex_);
      running_ -= ranges_.Count() - 1 - static_cast<std::uint32_t>(threads.size());
    }
    const auto with_thread = static_cast<std::uint32_t>(threads.size()) + 1;
    Draw(0);
    for (std::uint32_t range = with_thread; range < ranges_.Count(); ++range) Draw(range);
    {
      std::unique_lock lock(mutex_);
      while (running_ > 0) {
        ended_.wait_for(lock, kProgressInterval);
        progress_.Update(drawn_.load(std::memory_order_relaxed));
      }
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::exception_ptr& error : errors_) {
      if (error) std::rethrow_exception(error);
    }
  }

 private:
  friend class ChainTally;

  void Draw(std::uint32_t range) {
    ChainTally tally(*this, range);
    try {
      draw_(range, ranges_.First(range), ranges_.Last(range), tally);
    } catch (...) {
      Failed(range, std::current_exception());
    }
    tally.Flush();
  }

  // Ranges after a failed one stop, as their drawing is lost; ranges before it go on, as one of
  // them may yet fail and its error is the one to report.
  void Failed(std::uint32_t range, std::exception_ptr error) {
    if (!errors_[range]) errors_[range] = std::move(error);
    std::uint32_t first = first_failed_.load();
    while (range < first && !first_failed_.compare_exchange_weak(first, range)) {
    }
  }

  const ChainRanges& ranges_;
  Progress& progress_;
  const DrawRange& draw_;
  std::vector<std::exception_ptr> errors_;  // each written by its range's thread alone
  std::atomic<std::uint64_t> drawn_{0};
  std::atomic<std::uint32_t> first_failed_{kNoFailure};
  std::mutex mutex_;
  std::condition_variable ended_;
  std::uint32_t running_ = 0;  // threads other than the calling one
};

bool ChainTally::Add(std::uint64_t points) {
  unsent_ += points;
  if (unsent_ >= kPointsPerReport) Flush();
  // The calling thread draws the first range and shows the progress as it goes.
  if (range_ == 0) run_.progress_.Update(run_.drawn_.load(std::memory_order_relaxed));
  return range_ < run_.first_failed_.load(std::memory_order_relaxed);
}

void ChainTally::Flush() {
  run_.drawn_.fetch_add(unsent_, std::memory_order_relaxed);
  unsent_ = 0;
}

void RunChains(const ChainRanges& ranges, Progress& progress, const DrawRange& draw) {
  ChainRun(ranges, progress, draw).Run();
}

}  // namespace fern_render
