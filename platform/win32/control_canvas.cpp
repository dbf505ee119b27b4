// A paint box's canvas draws straight onto its form's window, one call per operation.

#include <windows.h>

#include "platform/forms.hpp"
#include "platform/graphics.hpp"
#include "platform/win32/form_window.hpp"

namespace {

// The device context to draw on for `control`, or null while its form has no window.
HDC DrawingDC(const TControl& control) {
  for (const TControl* c = &control; c != nullptr; c = c->Parent()) {
    if (const auto* form = dynamic_cast<const TForm*>(c)) {
      auto* window = static_cast<platform::win32::FormWindow*>(form->Handle());
      return window == nullptr ? nullptr : window->ControlDC(control);
    }
  }
  return nullptr;
}

}  // namespace

void TControlCanvas::FillRect(int x1, int y1, int x2, int y2) {
  HDC dc = DrawingDC(Control());
  if (dc == nullptr) return;
  HBRUSH brush = CreateSolidBrush(Brush.Color);
  const RECT rect{x1, y1, x2, y2};
  ::FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void TControlCanvas::SetPixel(int x, int y, TColor color) {
  HDC dc = DrawingDC(Control());
  if (dc == nullptr) return;
  ::SetPixel(dc, x, y, color);
}
