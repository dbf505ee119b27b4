// The canvas of a paint box on X: every operation goes straight to the form's X window, one
// request each, clipped to the paint box. Xlib's output buffer carries the requests; nothing
// flushes or waits per operation, and nothing keeps a copy of the picture.

#include <FL/x.H>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/controls.hpp"
#include "platform/fltk/fltk_form.hpp"
#include "platform/forms.hpp"

namespace {

// Where a control draws: the form's window and the control's rectangle in it, clipped to what X
// coordinates (16 bits) can address. No window before the form is shown or after it is closed.
struct Target {
  platform::fltk::FltkFormHandle* handle = nullptr;
  Window window = None;
  std::int64_t left = 0;  // the control's origin in the window
  std::int64_t top = 0;
  XRectangle clip{};  // empty when nothing of the control can be drawn on
};

constexpr std::int64_t kCoordinateMin = std::numeric_limits<short>::min();
constexpr std::int64_t kCoordinateMax = std::numeric_limits<short>::max();

Target FindTarget(const TControl& control) {
  Target target{nullptr, None, control.Left, control.Top, {}};
  for (const TWinControl* parent = control.Parent(); parent != nullptr; parent = parent->Parent()) {
    if (const auto* form = dynamic_cast<const TForm*>(parent)) {
      target.handle = static_cast<platform::fltk::FltkFormHandle*>(form->Handle());
      if (target.handle != nullptr) target.window = target.handle->XWindow();
      break;
    }
    target.left += parent->Left;
    target.top += parent->Top;
  }
  const std::int64_t x1 = std::max(target.left, kCoordinateMin);
  const std::int64_t y1 = std::max(target.top, kCoordinateMin);
  const std::int64_t x2 = std::min(target.left + std::max(control.Width, 0), kCoordinateMax);
  const std::int64_t y2 = std::min(target.top + std::max(control.Height, 0), kCoordinateMax);
  if (x2 > x1 && y2 > y1) {
    target.clip = {static_cast<short>(x1), static_cast<short>(y1),
                   static_cast<unsigned short>(x2 - x1), static_cast<unsigned short>(y2 - y1)};
  }
  return target;
}

// A drawing asks for its target 400,000 times in a row; it is looked up again only when the
// control, its place or any window has changed since.
const Target& TargetOf(const TControl& control) {
  struct Cached {
    const TControl* control = nullptr;
    const TWinControl* parent = nullptr;
    int left = 0, top = 0, width = 0, height = 0;
    std::uint64_t generation = 0;
    bool parent_is_form = false;
    Target target;
  };
  static Cached cached;
  const std::uint64_t generation = platform::fltk::WindowGeneration();
  const bool same = cached.control == &control && cached.parent == control.Parent() &&
                    cached.left == control.Left && cached.top == control.Top &&
                    cached.width == control.Width && cached.height == control.Height &&
                    cached.generation == generation;
  // Controls inside other controls are looked up every time: their parents may move.
  if (!same || !cached.parent_is_form) {
    cached = {&control,           control.Parent(),
              control.Left,       control.Top,
              control.Width,      control.Height,
              generation,         dynamic_cast<const TForm*>(control.Parent()) != nullptr,
              FindTarget(control)};
  }
  return cached.target;
}

bool CanDraw(const Target& target) {
  return target.window != None && target.clip.width > 0 && target.clip.height > 0;
}

}  // namespace

void TControlCanvas::FillRect(int x1, int y1, int x2, int y2) {
  const Target& target = TargetOf(Control());
  if (!CanDraw(target)) return;
  const XRectangle& clip = target.clip;
  // Only the part inside the control is sent, so that no coordinate can wrap around.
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
  const Target& target = TargetOf(Control());
  if (!CanDraw(target)) return;
  const XRectangle& clip = target.clip;
  const std::int64_t wx = target.left + x;
  const std::int64_t wy = target.top + y;
  if (wx < clip.x || wy < clip.y || wx >= clip.x + clip.width || wy >= clip.y + clip.height) {
    return;
  }
  GC gc = target.handle->DrawingContext(color, clip);
  XDrawPoint(fl_display, target.window, gc, static_cast<int>(wx), static_cast<int>(wy));
}
