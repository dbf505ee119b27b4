#pragma once
// Points on their way to the X server. A drawing sends hundreds of thousands of single points,
// and a call into Xlib for each costs more than the point itself, so they are gathered here for
// one window and context and sent in PolyPoint requests of up to 16,384 points (64 KiB; Xlib
// cuts them smaller for a server that takes less), which the server also handles in fewer
// steps than the small requests of one XDrawPoint a point. Whatever else is sent to the
// server, or changes a context, goes after `SendPendingPoints()`, so that the server sees every
// request in the order the program made it.

#include <X11/Xlib.h>

namespace platform::fltk {

namespace detail {
struct PendingPoints {
  static constexpr int kCapacity = 16384;
  Window window = None;
  GC gc = nullptr;
  int count = 0;
  XPoint points[kCapacity];
};
extern PendingPoints pending_points;
void SendFullBatch();
void StartBatch(Window window, GC gc, short x, short y);
}  // namespace detail

// Sends the points gathered so far, if any.
void SendPendingPoints();

// The point (x, y) of `window`, in the context `gc` as it is now.
inline void AddPoint(Window window, GC gc, short x, short y) {
  detail::PendingPoints& pending = detail::pending_points;
  if (gc != pending.gc || window != pending.window) {
    detail::StartBatch(window, gc, x, y);
    return;
  }
  pending.points[pending.count] = {x, y};
  if (++pending.count == detail::PendingPoints::kCapacity) detail::SendFullBatch();
}

}  // namespace platform::fltk
