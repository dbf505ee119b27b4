#include "fern/engine/two_thread_chain.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include "base/block_generator.hpp"
#include "fern/engine/fast_chains.hpp"

namespace fern {

namespace {

constexpr std::size_t kBlock = 4096;  // points handed over at a time
constexpr std::size_t kSlots = 4;     // blocks in flight between the two threads

struct Slot {
  std::array<std::uint32_t, kBlock> outputs;
  std::array<FernPoint, kBlock> points;
};

// Waits for `counter` to reach `value` or `stop` to be set; the other thread is never far
// behind, so spinning costs less than sleeping and waking.
bool AwaitAtLeast(const std::atomic<std::uint64_t>& counter, std::uint64_t value,
                  const std::atomic<bool>& stop) {
  for (unsigned spins = 0; counter.load(std::memory_order_acquire) < value; ++spins) {
    if (stop.load(std::memory_order_relaxed)) return false;
    if (spins > 1000) std::this_thread::yield();
  }
  return true;
}

}  // namespace

// The same points on the calling thread alone, for when no second thread can be had.
bool RunChainOnOneThread(FernChain& chain, std::uint64_t points,
                         const std::function<bool(std::span<const FernPoint>)>& take) {
  std::vector<FernPoint> block(kBlock);
  for (std::uint64_t done = 0; done < points;) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, points - done));
    AdvanceFast(chain, {block.data(), count});
    done += count;
    if (!take({block.data(), count})) return done == points;
  }
  return true;
}

bool RunChainOnTwoThreads(FernChain& chain, std::uint64_t points,
                          const std::function<bool(std::span<const FernPoint>)>& take) {
  if (points == 0) return true;
  const std::uint64_t blocks = (points + kBlock - 1) / kBlock;
  const auto size_of = [&](std::uint64_t block) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, points - block * kBlock));
  };
  std::vector<Slot> slots(kSlots);
  std::atomic<std::uint64_t> generated{0};  // blocks whose outputs are ready
  std::atomic<std::uint64_t> chained{0};    // blocks whose points are ready
  std::atomic<std::uint64_t> taken{0};      // blocks whose slot is free again
  std::atomic<bool> stop{false};

  // Joins the chain thread however this function ends, a throwing `take` included.
  struct Joiner {
    std::atomic<bool>& stop;
    std::thread thread;
    ~Joiner() {
      stop.store(true, std::memory_order_relaxed);
      thread.join();
    }
  };
  // A limit on threads or on memory for their stacks leaves the calling thread to do it all.
  std::thread thread;
  try {
    thread = std::thread([&] {
      FernPoint point = chain.Point();
      for (std::uint64_t b = 0; b < blocks; ++b) {
        if (!AwaitAtLeast(generated, b + 1, stop)) return;
        Slot& slot = slots[b % kSlots];
        const std::size_t count = size_of(b);
        AdvanceFromOutputs(point, slot.outputs.data(), slot.points.data(), count);
        point = slot.points[count - 1];
        chained.store(b + 1, std::memory_order_release);
      }
    });
  } catch (const std::system_error&) {
    return RunChainOnOneThread(chain, points, take);
  }
  Joiner chain_thread{stop, std::move(thread)};

  base::BlockGenerator& generator = chain.Generator();
  std::uint64_t next_generated = 0;
  bool complete = true;
  for (std::uint64_t b = 0; b < blocks; ++b) {
    // Keep the chain thread supplied as far ahead as the free slots allow.
    for (;
         next_generated < blocks && next_generated < taken.load(std::memory_order_acquire) + kSlots;
         ++next_generated) {
      generator.Fill(slots[next_generated % kSlots].outputs.data(), size_of(next_generated));
      generated.store(next_generated + 1, std::memory_order_release);
    }
    AwaitAtLeast(chained, b + 1, stop);
    const bool more = take({slots[b % kSlots].points.data(), size_of(b)});
    taken.store(b + 1, std::memory_order_release);
    if (!more) {
      complete = b + 1 == blocks;
      break;
    }
  }
  if (complete) chain.GoOnFrom(slots[(blocks - 1) % kSlots].points[size_of(blocks - 1) - 1]);
  return complete;
}

}  // namespace fern
