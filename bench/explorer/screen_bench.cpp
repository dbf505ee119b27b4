// The explorer's window on a real X server, driven through XTest and read back from the screen:
// the time from a change of view (a key) to the first refreshed picture, the refreshes a second
// during a drawing, and the time from a button press to the button drawn pressed while a drawing
// runs. Run by bench/explorer/run.sh, which starts the server.
// Usage: bench_explorer_screen EXPLORER [ROUNDS]

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "explorer/layout.hpp"
#include "harness/process.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::optional<Window> FindWindow(Display* x, const std::string& title) {
  const auto deadline = Clock::now() + 10s;
  while (Clock::now() < deadline) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
      char* name = nullptr;
      XWindowAttributes a;
      if (XFetchName(x, children[i], &name) && name && title == name &&
          XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable) {
        XFree(name);
        const Window found = children[i];
        XFree(children);
        return found;
      }
      if (name) XFree(name);
    }
    if (children) XFree(children);
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

struct Area {
  int x, y, w, h;
};

std::vector<unsigned long> Grab(Display* x, const Area& a) {
  XImage* image = XGetImage(x, DefaultRootWindow(x), a.x, a.y, a.w, a.h, AllPlanes, ZPixmap);
  std::vector<unsigned long> pixels;
  pixels.reserve(static_cast<std::size_t>(a.w) * a.h);
  for (int r = 0; r < a.h; ++r) {
    for (int c = 0; c < a.w; ++c) pixels.push_back(XGetPixel(image, c, r));
  }
  XDestroyImage(image);
  return pixels;
}

// Until `area` shows anything but `before`; the time it took, none after a second.
std::optional<double> UntilChanged(Display* x, const Area& area,
                                   const std::vector<unsigned long>& before,
                                   Clock::time_point from) {
  while (Clock::now() - from < 1s) {
    if (Grab(x, area) != before) return Ms(Clock::now() - from);
  }
  return std::nullopt;
}

// Until the process has spent no processor time for 300 ms.
void UntilIdle(pid_t pid) {
  double last = -1;
  for (int quiet = 0; quiet < 3;) {
    std::this_thread::sleep_for(100ms);
    const double now = harness::ProcessorSeconds(pid).value_or(0);
    quiet = now == last ? quiet + 1 : 0;
    last = now;
  }
}

Area ClientArea(Display* x, Window w) {
  XWindowAttributes a;
  XGetWindowAttributes(x, w, &a);
  int left = 0, top = 0;
  Window child;
  XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &left, &top, &child);
  return {left, top, a.width, a.height};
}

void Key(Display* x, KeySym key) {
  const KeyCode code = XKeysymToKeycode(x, key);
  XTestFakeKeyEvent(x, code, True, CurrentTime);
  XTestFakeKeyEvent(x, code, False, CurrentTime);
  XFlush(x);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s EXPLORER [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 20;
  Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) {
    std::fprintf(stderr, "no X server\n");
    return 1;
  }
  const std::string display = DisplayString(x);
  using namespace explorer::layout;

  {  // A change of view to the first refreshed picture, the fern at 1000 x 750.
    harness::Process explorer({.command = {argv[1], "--seed", "1"},
                               .environment = {"DISPLAY=" + display},
                               .output = {harness::Output::kDiscarded},
                               .error = {harness::Output::kDiscarded}});
    const std::optional<Window> window = FindWindow(x, "fern-explorer: fern");
    if (!window) return 1;
    XSetInputFocus(x, *window, RevertToParent, CurrentTime);
    const Area client = ClientArea(x, *window);
    const Area middle{client.x + 400, client.y + 275, 200, 200};
    std::vector<double> first;
    for (int r = 0; r < rounds; ++r) {
      UntilIdle(explorer.Pid());
      const std::vector<unsigned long> before = Grab(x, middle);
      const auto start = Clock::now();
      Key(x, r % 2 == 0 ? XK_KP_Add : XK_KP_Subtract);
      if (const auto ms = UntilChanged(x, middle, before, start)) first.push_back(*ms);
    }
    std::printf(
        "change of view (a key) to the first refreshed picture, the fern at 1000 x 750:\n"
        "  median %.1f ms, most %.1f ms of %zu (goal: within 100 ms)\n",
        Median(first), *std::max_element(first.begin(), first.end()), first.size());
  }

  {  // During a drawing of minutes: refreshes a second, and a press of a button answered.
    harness::Process explorer(
        {.command = {argv[1], "--seed", "1", "--style", "density", "--points", "10000000000"},
         .environment = {"DISPLAY=" + display},
         .output = {harness::Output::kDiscarded},
         .error = {harness::Output::kDiscarded}});
    const std::optional<Window> window = FindWindow(x, "fern-explorer: fern");
    if (!window) return 1;
    const Area client = ClientArea(x, *window);
    std::this_thread::sleep_for(500ms);
    const Area middle{client.x + 480, client.y + 355, 40, 40};
    int refreshes = 0;
    std::vector<unsigned long> last = Grab(x, middle);
    const auto start = Clock::now();
    while (Clock::now() - start < 3s) {
      std::vector<unsigned long> now = Grab(x, middle);
      if (now != last) ++refreshes, last = std::move(now);
    }
    std::printf(
        "refreshes of the picture during a drawing (density, 1000 x 750): %.1f a second "
        "(goal: at least 10)\n",
        refreshes / 3.0);
    // The Copy command button, pressed and let go: it is drawn pressed at once.
    const int half = (kPanelWidth - 2 * kMargin - kGap) / 2;
    const Area button{client.x + 1000 + kMargin, client.y + kButtonsY + kRow + kGap, half, kRow};
    std::vector<double> answers;
    for (int r = 0; r < rounds; ++r) {
      XTestFakeMotionEvent(x, DefaultScreen(x), button.x + half / 2, button.y + kRow / 2,
                           CurrentTime);
      XFlush(x);
      std::this_thread::sleep_for(50ms);
      const std::vector<unsigned long> before = Grab(x, button);
      const auto pressed = Clock::now();
      XTestFakeButtonEvent(x, 1, True, CurrentTime);
      XFlush(x);
      if (const auto ms = UntilChanged(x, button, before, pressed)) answers.push_back(*ms);
      XTestFakeButtonEvent(x, 1, False, CurrentTime);
      XFlush(x);
      std::this_thread::sleep_for(100ms);
    }
    std::printf(
        "a button press to the button drawn pressed, during that drawing:\n"
        "  median %.1f ms, most %.1f ms of %zu (goal: within 50 ms)\n",
        Median(answers), *std::max_element(answers.begin(), answers.end()), answers.size());
  }
  XCloseDisplay(x);
}
