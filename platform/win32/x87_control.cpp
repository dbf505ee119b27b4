/*
 * Reads and writes the x87 control word, and loads it anew only where precision or rounding
 * differ.
 */
#include "platform/win32/x87_control.hpp"

namespace platform::win32 {

std::uint16_t X87ControlWord() {
  std::uint16_t control_word = 0;
  asm volatile("fnstcw %0" : "=m"(control_word) : : "memory");
  return control_word;
}

void SetX87ControlWord(std::uint16_t control_word) {
  asm volatile("fldcw %0" : : "m"(control_word) : "memory");
}

bool EnsureExtendedPrecision() {
  const std::uint16_t current = X87ControlWord();
  // Clears both fields before setting them, leaving the other bits: 0x027F becomes 0x037F.
  const std::uint16_t wanted =
      (current & ~(kX87PrecisionMask | kX87RoundingMask)) | kX87Precision64 | kX87RoundToNearest;
  if (current == wanted) return false;
  SetX87ControlWord(wanted);
  return true;
}

}  // namespace platform::win32
