// The application object on Win32: the window class of forms and the message loop.

#include <windows.h>
// The common controls' declarations need the types of windows.h before them.
#include <commctrl.h>

#include <cstdlib>
#include <exception>
#include <memory>

#include "platform/backend.hpp"
#include "platform/forms.hpp"
#include "platform/win32/form_window.hpp"
#include "platform/win32/x87_control.hpp"

using platform::win32::FormWindow;

struct TApplication::Native {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  bool initialized = false;
};

TApplication::TApplication() : TComponent(nullptr), native_(std::make_unique<Native>()) {
  // Made as the program starts, before any arithmetic of the fern can run.
  platform::win32::EnsureExtendedPrecision();
}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  if (native_->initialized) return;
  // Brings in the common controls the manifest asks for, so that buttons take the visual style.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  try {
    FormWindow::RegisterWindowClass(native_->instance);
  } catch (const std::exception& error) {
    platform::ReportFatalError(error.what());
    std::exit(EXIT_FAILURE);
  }
  native_->initialized = true;
}

void TApplication::Run() {
  if (main_form_ == nullptr) return;
  Initialize();
  try {
    main_form_->Show();
  } catch (const std::exception& error) {
    platform::ReportFatalError(error.what());
    std::exit(EXIT_FAILURE);
  }
  MSG message;
  for (;;) {
    // What was drawn is on the screen; the drawing's device contexts go back before waiting.
    FormWindow::ReleaseAllControlDCs();
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
    // Tab, Space and Enter work on the controls as in a dialog.
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    if (root != nullptr && IsDialogMessageW(root, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}
