// The floor of a press on the screen: a bare Xlib program that fills the paint box's rectangle
// and sends the same 400,000 points, one XDrawPoint each, then waits for the server (XSync).
// Usage: bare_xlib_press PRESSES XSERVER_PID

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/screen/bench_clock.hpp"
#include "fern/fern_drawing.hpp"
#include "fern/random_source.hpp"

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::atoi(argv[1]) : 10;
  const pid_t server = argc > 2 ? std::atoi(argv[2]) : 0;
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
  XRectangle clip{8, 8, 624, 592};
  XSetClipRectangles(display, gc, 0, 0, &clip, 1, YXBanded);
  XSync(display, False);

  constexpr int kLeft = 8, kTop = 8, kWidth = 624, kHeight = 592;
  std::vector<double> wall;
  const double cpu_start = bench::OwnCpuMs() + bench::ProcessCpuMs(server);
  for (int press = 0; press < presses; ++press) {
    const double start = bench::NowMs();
    XSetForeground(display, gc, 0x000000);
    XFillRectangle(display, window, gc, kLeft, kTop, kWidth, kHeight);
    XSetForeground(display, gc, 0x00FF96);
    const auto geometry = fern::DrawingGeometry::For(kWidth, kHeight);
    fern::RandomSource random(static_cast<std::uint32_t>(press));
    fern::FernPoint point = fern::kFernStart;
    for (std::uint64_t i = 0; i < fern::kPointsPerDrawing; ++i) {
      point = fern::NextFernPoint(point, random.NextReal());
      const fern::PixelPosition pixel = geometry.PixelFor(point);
      XDrawPoint(display, window, gc, kLeft + pixel.x, kTop + pixel.y);
    }
    XSync(display, False);
    wall.push_back(bench::NowMs() - start);
  }
  bench::Report("floor", wall, bench::OwnCpuMs() + bench::ProcessCpuMs(server) - cpu_start);
  XCloseDisplay(display);
  return 0;
}
