#include "render/round.hpp"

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
        if (!work(tally)) stopped.store(true, std::memory_order_relaxed);
      },
      [&] { round.Report(); });
  return !stopped.load() && !round.Cancelled();
}

}  // namespace render
