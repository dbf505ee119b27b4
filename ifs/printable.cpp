#include "ifs/printable.hpp"

#include <cstddef>
#include <cstdint>

namespace ifs {
namespace {

// How many bytes the well-formed UTF-8 character at the start of `text` takes (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0 when it does not start with one.
// U+0080 to U+009F, the C1 controls, count as not well-formed here.
std::size_t TextCharacterLength(std::string_view text) {
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = at(0);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;
  if (lead == 0xC2) {
    length = 2, low = 0xA0;
  } else if (lead > 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = text[i] == '\\' ? 0 : TextCharacterLength(text.substr(i));
    if (length > 0) {
      shown += text.substr(i, length);
      i += length;
      continue;
    }
    // A C1 control in UTF-8 is two bytes, C2 and the control, and both are shown.
    const std::size_t escaped = static_cast<std::uint8_t>(text[i]) == 0xC2 && i + 1 < text.size() &&
                                        static_cast<std::uint8_t>(text[i + 1]) >= 0x80 &&
                                        static_cast<std::uint8_t>(text[i + 1]) < 0xA0
                                    ? 2
                                    : 1;
    for (std::size_t k = 0; k < escaped; ++k) {
      const auto byte = static_cast<std::uint8_t>(text[i + k]);
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
    i += escaped;
  }
  return shown;
}

bool IsPrintable(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = TextCharacterLength(text.substr(i));
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace ifs
