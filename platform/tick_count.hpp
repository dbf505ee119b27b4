#pragma once
// The system's millisecond tick count, the seed of every drawing: milliseconds since the system
// started, wrapping at 2^32 (GetTickCount on Windows).

#include <cstdint>

namespace platform {
std::uint32_t MillisecondTickCount();
}
