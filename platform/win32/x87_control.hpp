#pragma once
// The fern is computed in 80-bit extended arithmetic, rounded to nearest. That holds only while
// the x87 unit computes with a 64-bit mantissa and rounds to nearest, which a loader or a DLL
// may have changed; these put the control word right.

#include <cstdint>

namespace platform::win32 {

// The x87 control word as it stands.
std::uint16_t X87ControlWord();
void SetX87ControlWord(std::uint16_t control_word);
// Sets 64-bit precision and rounding to nearest, keeping the exception masks; true when the
// control word had to be changed.
bool EnsureExtendedPrecision();

inline constexpr std::uint16_t kX87PrecisionMask = 0x0300;
inline constexpr std::uint16_t kX87Precision64 = 0x0300;
inline constexpr std::uint16_t kX87RoundingMask = 0x0C00;
inline constexpr std::uint16_t kX87RoundToNearest = 0x0000;

}  // namespace platform::win32
