#pragma once
// Wall time and the processor time of this process and of the X server, for the screen
// benchmarks.

#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {

inline double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Processor time (user plus system) of this process and of another one, to the nanosecond as the
// kernel counts it; 0 for a process whose clock cannot be read.
inline double CpuMs(clockid_t clock) {
  timespec time{};
  if (clock_gettime(clock, &time) != 0) return 0;
  return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

inline double OwnCpuMs() {
  return CpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

inline double ProcessCpuMs(pid_t pid) {
  clockid_t clock{};
  if (pid <= 0 || clock_getcpuclockid(pid, &clock) != 0) return 0;
  return CpuMs(clock);
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// What a run of presses cost: the wall time of each, and the processor time of this client and of
// the X server over all of them.
struct PressCosts {
  std::vector<double> wall_ms;
  double client_ms = 0;
  double server_ms = 0;
};

// Measures `press` run `presses` times: wall time each, processor time of client and server.
template <class Press>
PressCosts MeasurePresses(int presses, pid_t server, Press press) {
  PressCosts costs;
  const double client_start = OwnCpuMs();
  const double server_start = ProcessCpuMs(server);
  for (int i = 0; i < presses; ++i) costs.wall_ms.push_back(press(i));
  costs.client_ms = OwnCpuMs() - client_start;
  costs.server_ms = ProcessCpuMs(server) - server_start;
  return costs;
}

// One line the driver script reads: median wall time of one press and processor time of the
// client and of the X server per press.
inline void Report(const char* what, const PressCosts& costs) {
  const auto presses = static_cast<double>(costs.wall_ms.size());
  std::printf("%s wall_ms %.3f client_ms %.3f server_ms %.3f presses %zu\n", what,
              Median(costs.wall_ms), costs.client_ms / presses, costs.server_ms / presses,
              costs.wall_ms.size());
}

}  // namespace bench
