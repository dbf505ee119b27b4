#pragma once
// Whether a message could be shown on a terminal without driving it: no control bytes.

#include <string_view>

inline bool Printable(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}
