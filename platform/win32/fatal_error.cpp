#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/backend.hpp"
#include "platform/win32/text.hpp"

namespace platform {
namespace {

// The executable's name without folder and extension: "fern" for fern.exe.
std::wstring ProgramName() {
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const wchar_t* start = path;
  const wchar_t* end = path + wcslen(path);
  for (const wchar_t* c = path; c != end; ++c) {
    if (*c == L'\\' || *c == L'/') start = c + 1;
  }
  for (const wchar_t* c = end; c != start; --c) {
    if (c[-1] == L'.') {
      end = c - 1;
      break;
    }
  }
  return std::wstring(start, end);
}

}  // namespace

void ReportFatalError(std::string_view message) {
  const std::wstring name = ProgramName();
  // On standard error as on Linux, "fern: <sentence>".
  std::fprintf(stderr, "%ls: %.*s\n", name.c_str(), static_cast<int>(message.size()),
               message.data());
  std::fflush(stderr);
  MessageBoxW(nullptr, win32::Utf16(message).c_str(), name.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace platform
