/*
 * Ties a TForm to a top-level window with real push buttons and turns window messages back into
 * button clicks. The window class must be registered before the first form is made; creation then
 * passes the object through WM_NCCREATE into the window's user data, from where WindowProcedure
 * hands later messages to Handle. Drawing goes through device contexts cached per control, which
 * must be given back while the window still exists. The window may die before the object:
 * WM_NCDESTROY empties window_, and the destructor allows for that.
 */
#include "platform/win32/form_window.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32/text.hpp"

namespace platform::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"TForm";
// Used both to size the frame and to create the window; the two must agree or the client area
// comes out wrong. WS_CLIPCHILDREN keeps drawing on the form off the buttons.
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = 0;
constexpr int kFirstButtonId = 100;  // clear of IDOK and IDCANCEL, which the dialog keys send

HINSTANCE module_instance = nullptr;
// Holds a form window from the end of its creation to its destructor, even after the window itself
// is gone.
std::vector<FormWindow*>& LiveWindows() {
  static std::vector<FormWindow*> windows;
  return windows;
}

// The font forms and their controls show by default: the system's message font.
HFONT CreateMessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // On failure the font stays null, and the buttons keep their default one.
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    return CreateFontIndirectW(&metrics.lfMessageFont);
  }
  return nullptr;
}

}  // namespace

void FormWindow::RegisterWindowClass(HINSTANCE instance) {
  module_instance = instance;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &FormWindow::WindowProcedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Whatever the system repaints of a form shows the button face colour, and so loses whatever
  // was drawn there.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.hIcon = LoadIconW(instance, L"MAINICON");
  window_class.hIconSm = static_cast<HICON>(
      LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                 GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  window_class.lpszClassName = kWindowClass;
  if (RegisterClassExW(&window_class) == 0) {
    throw std::runtime_error("The window class of forms could not be registered.");
  }
}

FormWindow::FormWindow(TForm& form) : form_(form), font_(CreateMessageFont()) {
  // Width and Height are the client area's; the frame and caption come on top.
  RECT outer{0, 0, form.Width, form.Height};
  // Grows the rectangle outward, so left and top go negative: with an 8-pixel frame, 0..300
  // becomes -8..308, and the width passed below is 316.
  AdjustWindowRectEx(&outer, kFormStyle, FALSE, kFormExStyle);
  const std::wstring caption = Utf16(form.Caption);
  window_ = CreateWindowExW(kFormExStyle, kWindowClass, caption.c_str(), kFormStyle, form.Left,
                            form.Top, outer.right - outer.left, outer.bottom - outer.top, nullptr,
                            nullptr, module_instance, this);
  if (window_ == nullptr) {
    throw std::runtime_error("The window of form " + form.Name + " could not be created.");
  }
  LiveWindows().push_back(this);
  CreateButtons();
}

FormWindow::~FormWindow() {
  ReleaseControlDCs();
  std::erase(LiveWindows(), this);
  if (window_ != nullptr) {
    // With the pointer cleared, messages sent during DestroyWindow go to the default procedure,
    // not to a half-destroyed object; so deleting the main form's object posts no quit message.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  // Only now are the buttons that were drawn with the font gone.
  if (font_ != nullptr) DeleteObject(font_);
}

void FormWindow::CreateButtons() {
  int id = kFirstButtonId;
  // Sibling order decides where Tab moves in dialog navigation, so the buttons are created in tab
  // order. Other controls are skipped and use up no id.
  for (TWinControl* control : ControlsInTabOrder(form_)) {
    auto* button = dynamic_cast<TButton*>(control);
    if (button == nullptr) continue;
    const std::wstring caption = Utf16(button->Caption);
    HWND child = CreateWindowExW(
        0, L"BUTTON", caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
        button->Left, button->Top, button->Width, button->Height, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), module_instance, nullptr);
    if (child == nullptr) {
      throw std::runtime_error("The button " + button->Name + " could not be created.");
    }
    if (font_ != nullptr) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    buttons_.emplace(child, button);
    if (focus_ == nullptr) focus_ = child;  // the first in tab order has the focus
  }
}

TButton* FormWindow::ButtonOf(HWND window) const {
  const auto found = buttons_.find(window);
  return found == buttons_.end() ? nullptr : found->second;
}

void FormWindow::Show() {
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  if (focus_ != nullptr) SetFocus(focus_);
}

void FormWindow::Close() {
  // Posted, not sent: a click handler that closes its own form returns before the window is
  // destroyed.
  PostMessageW(window_, WM_CLOSE, 0, 0);
}

HDC FormWindow::ControlDC(const TControl& control) {
  if (window_ == nullptr) return nullptr;
  const auto found = control_dcs_.find(&control);
  // A cached context keeps the origin and clipping of its first request; a control moved since
  // then is followed only after a release.
  if (found != control_dcs_.end()) return found->second;
  HDC dc = GetDC(window_);
  if (dc == nullptr) return nullptr;
  // For a control at (10, 20) of 100 x 50, drawing at (0, 0) lands on client point (10, 20), and
  // the clip spans 10..110 by 20..70.
  SetViewportOrgEx(dc, control.Left, control.Top, nullptr);
  // Clip regions are in device units, whatever the origin.
  HRGN clip = CreateRectRgn(control.Left, control.Top, control.Left + control.Width,
                            control.Top + control.Height);
  SelectClipRgn(dc, clip);
  // SelectClipRgn works on a copy, so the region is still ours to delete.
  DeleteObject(clip);
  control_dcs_.emplace(&control, dc);
  return dc;
}

void FormWindow::ReleaseControlDCs() {
  for (const auto& [control, dc] : control_dcs_) ReleaseDC(window_, dc);
  control_dcs_.clear();
}

void FormWindow::ReleaseAllControlDCs() {
  for (FormWindow* window : LiveWindows()) window->ReleaseControlDCs();
}

LRESULT CALLBACK FormWindow::WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Some messages arrive before WM_NCCREATE has stored the pointer, and the default procedure
  // takes those.
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return self->Handle(message, wparam, lparam);
}

LRESULT FormWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // For a control's notification lparam is its window; a menu command has 0 there, finds no
      // button and falls to the default handling.
      if (HIWORD(wparam) == BN_CLICKED) {
        if (TButton* button = ButtonOf(reinterpret_cast<HWND>(lparam))) {
          button->Click();
          return 0;
        }
      }
      break;
    case DM_GETDEFID:
      // Enter presses the focused button, as in a dialog.
      if (HWND focused = GetFocus(); ButtonOf(focused) != nullptr) {
        return MAKELRESULT(GetDlgCtrlID(focused), DC_HASDEFID);
      }
      return 0;
    case WM_ACTIVATE:
      // Remembers the focused button while it still has the focus. On activation the default
      // handling focuses the form itself, and WM_SETFOCUS passes that on to the remembered button.
      if (LOWORD(wparam) == WA_INACTIVE) {
        if (HWND focused = GetFocus(); focused != nullptr && IsChild(window_, focused)) {
          focus_ = focused;
        }
      }
      break;
    case WM_SETFOCUS:
      if (focus_ != nullptr && IsWindow(focus_)) {
        SetFocus(focus_);
        return 0;
      }
      break;
    case WM_DESTROY:
      // The window is still valid here, as ReleaseDC needs; by WM_NCDESTROY the handle is about to
      // vanish.
      ReleaseControlDCs();
      if (Application != nullptr && Application->MainForm() == &form_) PostQuitMessage(0);
      break;
    case WM_NCDESTROY: {
      // The last message of a window: the handle is copied since window_ is emptied first, after
      // which ControlDC returns null and the destructor destroys nothing.
      HWND window = window_;
      window_ = nullptr;
      buttons_.clear();
      focus_ = nullptr;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return DefWindowProcW(window, message, wparam, lparam);
    }
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace platform::win32
