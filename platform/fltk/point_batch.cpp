#include "platform/fltk/point_batch.hpp"

#include <FL/x.H>

namespace platform::fltk {

PointBatch& PendingPoints() {
  static PointBatch batch;
  return batch;
}

void SendPendingPoints() {
  PendingPoints().Send();
}

// Out of line, so that adding a point stays a few instructions with nothing to save.
[[gnu::noinline]] void PointBatch::Send() {
  if (count_ == 0) return;
  XDrawPoints(fl_display, window_, gc_, points_, count_, CoordModeOrigin);
  count_ = 0;
}

[[gnu::noinline]] void PointBatch::Start(Window window, GC gc, short x, short y) {
  Send();
  window_ = window;
  gc_ = gc;
  points_[0] = {x, y};
  count_ = 1;
}

}  // namespace platform::fltk
