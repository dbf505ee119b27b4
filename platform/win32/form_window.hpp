#pragma once
// A form's window on the Win32 side: a top-level window of an ordinary sizeable style, its client
// area the form's Width x Height, with a real BUTTON control for each button and no window for a
// paint box, which draws on the form's own device context. Internal to the Win32 backend.

#include <windows.h>

#include <map>

#include "platform/forms.hpp"

namespace platform::win32 {

class FormWindow : public TFormHandle {
 public:
  // Creates the window and its controls, hidden.
  explicit FormWindow(TForm& form);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  HWND Window() const { return window_; }
  void Show();
  void Close();

  // A device context on the form's window whose origin is `control`'s top-left corner and which
  // clips to its rectangle; null once the window is gone. It is kept for the drawing operations
  // that follow and given back when the program returns to waiting for messages.
  HDC ControlDC(const TControl& control);
  void ReleaseControlDCs();

  // The window class of every form; registered by the application object.
  static void RegisterWindowClass(HINSTANCE instance);
  // Gives back the device contexts of every form window.
  static void ReleaseAllControlDCs();

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void CreateButtons();
  TButton* ButtonOf(HWND window) const;

  TForm& form_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  std::map<HWND, TButton*> buttons_;
  std::map<const TControl*, HDC> control_dcs_;
  HWND focus_ = nullptr;  // the control that gets the focus back when the form is activated
};

}  // namespace platform::win32
