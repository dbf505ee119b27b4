// The floors of a press on the screen: a bare Xlib program that fills the paint box's rectangle
// and sends the same 400,000 points, then waits for the server (XSync). "chain" sends one
// XDrawPoint a point, with the points computed by the drawing code the press uses, so that the
// comparison measures only what the press adds; "batched" the same points gathered into
// XDrawPoints calls of 16,384, the PolyPoint requests that the press sends; "plain" one
// XDrawPoint a point computed with the plain exact loop written out.
// Usage: bare_xlib_press chain|batched|plain PRESSES XSERVER_PID

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/random_real.hpp"
#include "bench/screen/bench_clock.hpp"
#include "fern/press.hpp"

namespace {

constexpr int kLeft = 8, kTop = 8, kWidth = 624, kHeight = 592;
constexpr unsigned long kBackgroundPixel = 0x000000;
constexpr unsigned long kFernPixel = 0x00FF96;

// The least a canvas on X can do: one context whose foreground is the fern's colour, the points
// straight into the window, the paint box's clip left to the server.
struct BareCanvas {
  Display* display;
  Window window;
  GC gc;
  struct {
    fern::Color Color;
  } Brush{};

  void FillRect(int x1, int y1, int x2, int y2) {
    XSetForeground(display, gc, kBackgroundPixel);
    XFillRectangle(display, window, gc, kLeft + x1, kTop + y1, static_cast<unsigned>(x2 - x1),
                   static_cast<unsigned>(y2 - y1));
    XSetForeground(display, gc, kFernPixel);
  }
  void SetPixel(int x, int y, fern::Color) { XDrawPoint(display, window, gc, kLeft + x, kTop + y); }
};

// The same, with the points gathered and sent 16,384 at a time.
struct BatchedCanvas : BareCanvas {
  static constexpr int kBatch = 16384;
  XPoint points[kBatch]{};
  int count = 0;

  void SetPixel(int x, int y, fern::Color) {
    points[count++] = {static_cast<short>(kLeft + x), static_cast<short>(kTop + y)};
    if (count == kBatch) Send();
  }
  void Send() {
    if (count > 0) XDrawPoints(display, window, gc, points, count, CoordModeOrigin);
    count = 0;
  }
};

void PlainLoop(Display* display, Window window, GC gc, std::uint32_t seed) {
  XSetForeground(display, gc, kBackgroundPixel);
  XFillRectangle(display, window, gc, kLeft, kTop, kWidth, kHeight);
  XSetForeground(display, gc, kFernPixel);
  const auto geometry = fern::DrawingGeometry::For(kWidth, kHeight);
  base::RandomReal random(seed);
  fern::FernPoint point = fern::kFernStart;
  for (std::uint64_t i = 0; i < fern::kPointsPerDrawing; ++i) {
    point = fern::NextFernPoint(point, random.Next());
    const fern::PixelPosition pixel = geometry.PixelFor(point);
    XDrawPoint(display, window, gc, kLeft + pixel.x, kTop + pixel.y);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode != "chain" && mode != "batched" && mode != "plain") {
    std::fprintf(stderr, "Usage: bare_xlib_press chain|batched|plain PRESSES XSERVER_PID\n");
    return 2;
  }
  const int presses = argc > 2 ? std::atoi(argv[2]) : 10;
  const pid_t server = argc > 3 ? std::atoi(argv[3]) : 0;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "bare_xlib_press: cannot open display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0xF0F0F0;
  attributes.event_mask = ExposureMask | StructureNotifyMask;
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), 1024, 17, 640, 640, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  XMapWindow(display, window);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == Expose) break;
  }
  GC gc = XCreateGC(display, window, 0, nullptr);
  XRectangle clip{kLeft, kTop, kWidth, kHeight};
  XSetClipRectangles(display, gc, 0, 0, &clip, 1, YXBanded);
  XSync(display, False);

  BareCanvas canvas{display, window, gc};
  BatchedCanvas batched{{display, window, gc}};
  const auto costs = bench::MeasurePresses(presses, server, [&](int press) {
    const double start = bench::NowMs();
    const auto seed = static_cast<std::uint32_t>(press);
    if (mode == "chain") {
      fern::PressFern(canvas, kWidth, kHeight, seed);
    } else if (mode == "batched") {
      fern::PressFern(batched, kWidth, kHeight, seed);
      batched.Send();
    } else {
      PlainLoop(display, window, gc, seed);
    }
    XSync(display, False);
    return bench::NowMs() - start;
  });
  bench::Report(mode == "chain" ? "floor" : mode == "batched" ? "batched" : "plain", costs);
  XCloseDisplay(display);
  return 0;
}
