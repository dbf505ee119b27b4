#pragma once
// What each window-system backend provides beyond the classes' own methods: the application
// object (TApplication's constructor, destructor, Initialize and Run), TForm's Show and Close,
// TControlCanvas's drawing operations, and the one function below. Internal to the class layer.

#include <string_view>

namespace platform {
// Reports a failure that keeps the program from coming up, in the way users of the platform see
// such failures (standard error, and a message box where the platform has one).
void ReportFatalError(std::string_view message);
}  // namespace platform
