// Time from starting a program to its first window being mapped, as the X server reports it.
// Usage: map_timer NAME RUNS PROGRAM [ARGS...]; prints the median.

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/select.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "bench/screen/bench_clock.hpp"
#include "harness/process.hpp"

namespace {

// Waits for a MapNotify of any top-level window; false after `timeout_ms` or once `program` has
// ended.
bool WaitForMap(Display* display, harness::Process& program, double timeout_ms) {
  const double deadline = bench::NowMs() + timeout_ms;
  while (true) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify) return true;
    }
    const double left = deadline - bench::NowMs();
    if (left <= 0 || !program.Running()) return false;
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(display), &fds);
    timeval wait{0, static_cast<suseconds_t>(std::min(left, 100.0) * 1000)};
    select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &wait);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: map_timer NAME RUNS PROGRAM [ARGS...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[2]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "map_timer: cannot open display\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  std::vector<double> wall;
  for (int run = 0; run < runs; ++run) {
    XSync(display, True);  // forget what earlier runs left behind
    const double start = bench::NowMs();
    harness::Process program({.command = {argv + 3, argv + argc},
                              .output = {harness::Output::kInherited},
                              .error = {harness::Output::kInherited}});
    const bool mapped = WaitForMap(display, program, 10'000);
    const double elapsed = bench::NowMs() - start;
    program.Signal(SIGTERM);
    const harness::ProcessStatus status = program.WaitForExit(std::chrono::seconds(10));
    if (!mapped) {
      std::cerr << "map_timer: " << argv[3] << " mapped no window (" << status << ").\n";
      return 1;
    }
    wall.push_back(elapsed);
  }
  std::printf("%s start_ms %.3f runs %d\n", argv[1], bench::Median(wall), runs);
  return 0;
}
