/*
 * Counts the processors of the affinity mask and spreads one callable over threads. RunOnThreads
 * enters each thread in a count guarded by a mutex before starting it; the thread takes itself off
 * once its work returns. The calling thread does its own share, polls that count, then joins.
 */
#include "render/threads.hpp"

#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/signals.hpp"

namespace render {

std::uint32_t ProcessorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<std::uint32_t>(count) : 1;
}

void RunOnThreads(std::uint32_t count, const std::function<void(std::uint32_t)>& work,
                  const std::function<void()>& waiting) {
  std::mutex mutex;
  std::condition_variable ended;
  std::uint32_t running = 0;  // threads other than the calling one
  std::vector<std::thread> threads;
  threads.reserve(count > 0 ? count - 1 : 0);
  {
    const base::SignalHold hold;  // inherited by every thread made under it
    for (std::uint32_t t = 1; t < count; ++t) {
      {
        const std::lock_guard lock(mutex);
        // Counted before the thread exists: one that finished at once would otherwise take the
        // unsigned count below 0.
        ++running;
      }
      try {
        threads.emplace_back([&, t] {
          work(t);
          const std::lock_guard lock(mutex);
          --running;
          ended.notify_one();
        });
      } catch (const std::system_error&) {
        const std::lock_guard lock(mutex);
        --running;
        break;
      }
    }
  }
  work(0);
  {
    std::unique_lock lock(mutex);
    while (running > 0) {
      ended.wait_for(lock, std::chrono::milliseconds(100));
      // Let go so that ending threads can take the mutex while waiting() runs.
      lock.unlock();
      if (waiting) waiting();
      lock.lock();
    }
  }
  // A count of 0 says only that the works are over; joining keeps the mutex and the condition
  // alive until the threads have left them.
  for (std::thread& thread : threads) thread.join();
}

}  // namespace render
