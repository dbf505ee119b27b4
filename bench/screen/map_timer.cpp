// Time from starting a program to its first window being mapped, as the X server reports it.
// Usage: map_timer NAME RUNS PROGRAM [ARGS...]; prints the median.

#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/select.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/screen/bench_clock.hpp"

extern char** environ;

namespace {

// Waits for a MapNotify of any top-level window; false after `timeout_ms`.
bool WaitForMap(Display* display, double timeout_ms) {
  const double deadline = bench::NowMs() + timeout_ms;
  while (true) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify) return true;
    }
    const double left = deadline - bench::NowMs();
    if (left <= 0) return false;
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
    pid_t child = 0;
    if (posix_spawn(&child, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
      std::fprintf(stderr, "map_timer: cannot start %s\n", argv[3]);
      return 1;
    }
    const bool mapped = WaitForMap(display, 10'000);
    const double elapsed = bench::NowMs() - start;
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    if (!mapped) {
      std::fprintf(stderr, "map_timer: %s mapped no window\n", argv[3]);
      return 1;
    }
    wall.push_back(elapsed);
  }
  std::printf("%s start_ms %.3f runs %d\n", argv[1], bench::Median(wall), runs);
  return 0;
}
