#pragma once
// Wall time and the processor time of this process and of the X server, for the screen
// benchmarks.

#include <sys/resource.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "tests/harness/process.hpp"

namespace bench {

inline double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

inline double OwnCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// User plus system time of another process; 0 when it cannot be read.
inline double ProcessCpuMs(pid_t pid) {
  return harness::ProcessorSeconds(pid).value_or(0) * 1e3;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One line the driver script reads: median wall time of one press and processor time (this
// process plus the X server) per press.
inline void Report(const char* what, const std::vector<double>& wall_ms, double cpu_ms_total) {
  std::printf("%s wall_ms %.3f cpu_ms %.3f presses %zu\n", what, Median(wall_ms),
              cpu_ms_total / static_cast<double>(wall_ms.size()), wall_ms.size());
}

}  // namespace bench
