#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/backend.hpp"
#include "platform/win32/text.hpp"

namespace platform {

void ReportFatalError(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  // The box's title is the program's name, as the title of its other windows would be.
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring title = path;
  title = title.substr(title.find_last_of(L"\\/") + 1);
  if (const auto dot = title.find_last_of(L'.'); dot != std::wstring::npos) title.resize(dot);
  MessageBoxW(nullptr, win32::Utf16(message).c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace platform
