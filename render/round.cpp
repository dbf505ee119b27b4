#include "render/round.hpp"

#include <new>

#include "render/threads.hpp"

namespace render {

void RoundTally::Report() {
  if (!report_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(20)) return;
  last_ = now;
  report_(before_ + drawn_.load(std::memory_order_relaxed));
}

bool RunRound(std::uint32_t threads, RoundTally& round,
              const std::function<bool(ThreadTally&)>& work) {
  std::atomic<bool> stopped{false};
  RunOnThreads(
      threads,
      [&](std::uint32_t t) {
        ThreadTally tally(round, t == 0);
        try {
          if (!work(tally)) stopped.store(true, std::memory_order_relaxed);
        } catch (const std::bad_alloc&) {
          // Out of memory before it took a chain, or for the next one: the others draw what it
          // leaves, and the caller finds the round unfinished if none can.
        }
      },
      [&] { round.Report(); });
  return !stopped.load() && !round.Cancelled();
}

}  // namespace render
