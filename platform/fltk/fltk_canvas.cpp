// The canvas of a paint box on X: every operation goes straight to the form's X window, one
// request each, clipped to the paint box. Xlib's output buffer carries the requests; nothing
// flushes or waits per operation, and nothing keeps a copy of the picture.

#include <X11/Xlib.h>

#include <FL/x.H>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/controls.hpp"
#include "platform/fltk/fltk_form.hpp"
#include "platform/forms.hpp"

namespace {

struct Target {
  platform::fltk::FltkFormHandle* handle = nullptr;
  Window window = None;
  // The paint box in the window's coordinates.
  std::int64_t left = 0;
  std::int64_t top = 0;
};

// The window the control draws into and where in it the control lies; no window before the
// form is shown or after it is closed.
Target FindTarget(const TControl& control) {
  Target target{nullptr, None, control.Left, control.Top};
  for (const TWinControl* parent = control.Parent(); parent != nullptr;
       parent = parent->Parent()) {
    if (const auto* form = dynamic_cast<const TForm*>(parent)) {
      target.handle = static_cast<platform::fltk::FltkFormHandle*>(form->Handle());
      if (target.handle != nullptr) target.window = target.handle->XWindow();
      return target;
    }
    target.left += parent->Left;
    target.top += parent->Top;
  }
  return target;
}

// X coordinates are 16 bits wide; a control placed beyond them cannot be drawn on.
constexpr std::int64_t kCoordinateMin = std::numeric_limits<short>::min();
constexpr std::int64_t kCoordinateMax = std::numeric_limits<short>::max();

bool ClipFor(const TControl& control, const Target& target, XRectangle& clip) {
  const std::int64_t x1 = std::max(target.left, kCoordinateMin);
  const std::int64_t y1 = std::max(target.top, kCoordinateMin);
  const std::int64_t x2 = std::min(target.left + std::max(control.Width, 0), kCoordinateMax);
  const std::int64_t y2 = std::min(target.top + std::max(control.Height, 0), kCoordinateMax);
  if (x2 <= x1 || y2 <= y1) return false;
  clip = {static_cast<short>(x1), static_cast<short>(y1), static_cast<unsigned short>(x2 - x1),
          static_cast<unsigned short>(y2 - y1)};
  return true;
}

}  // namespace

void TControlCanvas::FillRect(int x1, int y1, int x2, int y2) {
  const Target target = FindTarget(Control());
  XRectangle clip;
  if (target.window == None || !ClipFor(Control(), target, clip)) return;
  // Only the part inside the paint box is sent, so that no coordinate can wrap around.
  const std::int64_t left = std::max<std::int64_t>(target.left + x1, clip.x);
  const std::int64_t top = std::max<std::int64_t>(target.top + y1, clip.y);
  const std::int64_t right = std::min<std::int64_t>(target.left + x2, clip.x + clip.width);
  const std::int64_t bottom = std::min<std::int64_t>(target.top + y2, clip.y + clip.height);
  if (right <= left || bottom <= top) return;
  GC gc = target.handle->DrawingContext(Brush.Color, clip);
  XFillRectangle(fl_display, target.window, gc, static_cast<int>(left), static_cast<int>(top),
                 static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top));
}

void TControlCanvas::SetPixel(int x, int y, TColor color) {
  const Target target = FindTarget(Control());
  XRectangle clip;
  if (target.window == None || !ClipFor(Control(), target, clip)) return;
  const std::int64_t wx = target.left + x;
  const std::int64_t wy = target.top + y;
  if (wx < clip.x || wy < clip.y || wx >= clip.x + clip.width || wy >= clip.y + clip.height) {
    return;
  }
  GC gc = target.handle->DrawingContext(color, clip);
  XDrawPoint(fl_display, target.window, gc, static_cast<int>(wx), static_cast<int>(wy));
}
