#pragma once
// The class layer's texts are UTF-8; the window system's are UTF-16.

#include <string>
#include <string_view>

namespace platform::win32 {
std::wstring Utf16(std::string_view utf8);
}  // namespace platform::win32
