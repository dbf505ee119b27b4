// The backend's side of TForm: its window is made when it is first shown.

#include <memory>

#include "platform/forms.hpp"
#include "platform/win32/form_window.hpp"

using platform::win32::FormWindow;

void TForm::Show() {
  if (Handle() == nullptr) SetHandle(std::make_unique<FormWindow>(*this));
  static_cast<FormWindow*>(Handle())->Show();
}

void TForm::Close() {
  if (auto* window = static_cast<FormWindow*>(Handle())) window->Close();
}
