#include "platform/tick_count.hpp"

#ifdef _WIN32
#include <windows.h>

std::uint32_t platform::MillisecondTickCount() {
  return ::GetTickCount();
}
#else
#include <time.h>

std::uint32_t platform::MillisecondTickCount() {
  // Boot time rather than monotonic time, so that time spent suspended counts, as on Windows.
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                  static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u;
  return static_cast<std::uint32_t>(ms);
}
#endif
