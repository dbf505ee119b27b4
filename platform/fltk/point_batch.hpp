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

class PointBatch {
 public:
  static constexpr int kCapacity = 16384;

  // The point (x, y) of `window`, in the context `gc` as it is now.
  void Add(Window window, GC gc, short x, short y) {
    if (gc != gc_ || window != window_) return Start(window, gc, x, y);
    points_[count_] = {x, y};
    if (++count_ == kCapacity) Send();
  }
  // Sends the points gathered so far, if any.
  void Send();

 private:
  void Start(Window window, GC gc, short x, short y);

  Window window_ = None;
  GC gc_ = nullptr;
  int count_ = 0;
  XPoint points_[kCapacity];
};

// The points on their way to the display, of which the program has one.
PointBatch& PendingPoints();

// PendingPoints().Send().
void SendPendingPoints();

}  // namespace platform::fltk
