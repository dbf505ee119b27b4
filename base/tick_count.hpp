#pragma once
// The system's millisecond tick count, the seed of every drawing without one given: milliseconds
// since the system started, wrapping at 2^32.

#include <cstdint>

namespace base {

std::uint32_t MillisecondTickCount();

}  // namespace base
