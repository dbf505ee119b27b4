#include "platform/fltk/point_batch.hpp"

#include <FL/x.H>

namespace platform::fltk {

detail::PendingPoints detail::pending_points;

void SendPendingPoints() {
  detail::PendingPoints& pending = detail::pending_points;
  if (pending.count == 0) return;
  XDrawPoints(fl_display, pending.window, pending.gc, pending.points, pending.count,
              CoordModeOrigin);
  pending.count = 0;
}

// Out of line, so that adding a point stays a few instructions with nothing to save.
[[gnu::noinline]] void detail::SendFullBatch() {
  SendPendingPoints();
}

[[gnu::noinline]] void detail::StartBatch(Window window, GC gc, short x, short y) {
  SendPendingPoints();
  pending_points.window = window;
  pending_points.gc = gc;
  pending_points.points[0] = {x, y};
  pending_points.count = 1;
}

}  // namespace platform::fltk
