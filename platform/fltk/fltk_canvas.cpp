// The canvas of a paint box on X: every operation goes straight to the form's X window, clipped
// to the paint box: a fill one request, points gathered into PolyPoint requests. Xlib's output
// buffer carries the requests; nothing flushes or waits per operation, and nothing keeps a copy
// of the picture.

#include <FL/x.H>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/controls.hpp"
#include "platform/fltk/fltk_form.hpp"
#include "platform/fltk/point_batch.hpp"
#include "platform/forms.hpp"

namespace {

// Where a control draws: the form's window and the control's rectangle in it, clipped to what X
// coordinates (16 bits) can address. The clip is empty when nothing of the control can be drawn
// on, which includes having no window (before the form is shown, after it is closed).
struct Target {
  platform::fltk::FltkFormHandle* handle = nullptr;
  platform::fltk::PointBatch* points = nullptr;  // where the window's points gather
  Window window = None;
  std::int64_t left = 0;  // the control's origin in the window
  std::int64_t top = 0;
  XRectangle clip{};
};

constexpr std::int64_t kCoordinateMin = std::numeric_limits<short>::min();
constexpr std::int64_t kCoordinateMax = std::numeric_limits<short>::max();

Target FindTarget(const TControl& control) {
  Target target{nullptr, &platform::fltk::PendingPoints(), None, control.Left, control.Top, {}};
  for (const TWinControl* parent = control.Parent(); parent != nullptr; parent = parent->Parent()) {
    if (const auto* form = dynamic_cast<const TForm*>(parent)) {
      target.handle = static_cast<platform::fltk::FltkFormHandle*>(form->Handle());
      if (target.handle != nullptr) target.window = target.handle->XWindow();
      break;
    }
    target.left += parent->Left;
    target.top += parent->Top;
  }
  if (target.window == None) return target;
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

// A drawing asks for its target 400,000 times in a row, so the last answer is kept with what it
// depends on, and checking that is all a point costs besides its request. A change of any window
// forgets it (ForgetDrawingTargets).
struct CachedTarget {
  const TControl* control = nullptr;  // none: nothing kept
  const TWinControl* parent = nullptr;
  int left = 0, top = 0, width = 0, height = 0;
  Target target;
};
CachedTarget cached;

bool IsCached(const TControl& control) {
  return cached.control == &control && cached.parent == control.Parent() &&
         cached.left == control.Left && cached.top == control.Top &&
         cached.width == control.Width && cached.height == control.Height;
}

// Out of line, so that the common case above stays a handful of comparisons.
[[gnu::noinline]] const Target& LookUp(const TControl& control) {
  // Controls inside other controls are never kept: their parents may move.
  const bool keep = dynamic_cast<const TForm*>(control.Parent()) != nullptr;
  cached = {keep ? &control : nullptr,
            control.Parent(),
            control.Left,
            control.Top,
            control.Width,
            control.Height,
            FindTarget(control)};
  return cached.target;
}

const Target& TargetOf(const TControl& control) {
  return IsCached(control) ? cached.target : LookUp(control);
}

// The point at (wx, wy) of the window, inside the clip, once the context has been changed.
[[gnu::noinline]] void DrawPointInNewContext(const Target& target, short wx, short wy,
                                             TColor color) {
  target.points->Add(target.window, target.handle->DrawingContext(color, target.clip), wx, wy);
}

// The pixel (x, y) of the control. The common case, a point inside the clip in the colour of the
// point before, adds it to the points on their way, with nothing to save or restore around it.
void Plot(const Target& target, int x, int y, TColor color) {
  const XRectangle& clip = target.clip;
  const std::int64_t wx = target.left + x;
  const std::int64_t wy = target.top + y;
  // One comparison an axis: a coordinate before the clip's start wraps around to a large one.
  if (static_cast<std::uint64_t>(wx - clip.x) >= clip.width ||
      static_cast<std::uint64_t>(wy - clip.y) >= clip.height) {
    return;
  }
  if (GC gc = target.handle->CurrentContext(color, clip)) {
    target.points->Add(target.window, gc, static_cast<short>(wx), static_cast<short>(wy));
    return;
  }
  DrawPointInNewContext(target, static_cast<short>(wx), static_cast<short>(wy), color);
}

[[gnu::noinline]] void LookUpAndPlot(const TControl& control, int x, int y, TColor color) {
  Plot(LookUp(control), x, y, color);
}

}  // namespace

void platform::fltk::ForgetDrawingTargets() {
  cached.control = nullptr;
}

void TControlCanvas::FillRect(int x1, int y1, int x2, int y2) {
  const Target& target = TargetOf(Control());
  const XRectangle& clip = target.clip;
  // Only the part inside the control is sent, so that no coordinate can wrap around.
  const std::int64_t left = std::max<std::int64_t>(target.left + x1, clip.x);
  const std::int64_t top = std::max<std::int64_t>(target.top + y1, clip.y);
  const std::int64_t right = std::min<std::int64_t>(target.left + x2, clip.x + clip.width);
  const std::int64_t bottom = std::min<std::int64_t>(target.top + y2, clip.y + clip.height);
  if (right <= left || bottom <= top) return;
  platform::fltk::SendPendingPoints();
  GC gc = target.handle->DrawingContext(Brush.Color, clip);
  XFillRectangle(fl_display, target.window, gc, static_cast<int>(left), static_cast<int>(top),
                 static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top));
}

void TControlCanvas::SetPixel(int x, int y, TColor color) {
  const TControl& control = Control();
  if (IsCached(control)) {
    Plot(cached.target, x, y, color);
  } else {
    LookUpAndPlot(control, x, y, color);
  }
}
