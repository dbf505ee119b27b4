#include "base/tick_count.hpp"

#ifdef _WIN32
// The one function of kernel32 needed here, declared rather than taken from the system's headers.
extern "C" __declspec(dllimport) unsigned long __stdcall GetTickCount(void);

std::uint32_t base::MillisecondTickCount() {
  return static_cast<std::uint32_t>(GetTickCount());
}
#else
#include <time.h>

std::uint32_t base::MillisecondTickCount() {
  // Boot time rather than monotonic time, so that time spent suspended counts, as on Windows.
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                  static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u;
  return static_cast<std::uint32_t>(ms);
}
#endif
