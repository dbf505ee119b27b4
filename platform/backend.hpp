#pragma once
// What each window-system backend provides beyond the classes' own methods. Internal to the
// class layer.

#include <string_view>

namespace platform {
// Reports a failure that keeps the program from coming up, in the way users of the platform see
// such failures (standard error, and a message box where the platform has one).
void ReportFatalError(std::string_view message);
}  // namespace platform
