/*
 * Converts UTF-8 to UTF-16 in two passes, measuring before filling.
 */
#include "platform/win32/text.hpp"

#include <windows.h>

namespace platform::win32 {

std::wstring Utf16(std::string_view utf8) {
  // MultiByteToWideChar fails on a zero length.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // Counts no terminator, since the size is explicit: two-byte "é" gives 1.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

}  // namespace platform::win32
