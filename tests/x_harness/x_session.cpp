/*
 * Runs a private Xvfb and works it through Xlib and xdotool. A VirtualDisplay starts the server,
 * learns its number and opens the connection that the free functions take as `x`. Resizing,
 * minimising and restoring send a request, sync, and then poll with WaitUntil, because the effect
 * may come later than the request. Pixels are read through Capture, which the waiting functions
 * call repeatedly to compare one picture with the next. One X error handler serves the whole
 * process, so it also decides how these functions treat a window that has gone.
 */
#include "tests/x_harness/x_session.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace x_harness {

namespace {

// Windows come and go under the test's feet (the programs' own, and those Wine makes and destroys
// for menus at any moment): a request about one that went away between listing the windows and
// asking about it is no failure. Any other error is a fault of the test and ends it loudly.
int IgnoreVanishedWindow(Display*, XErrorEvent* error) {
  // Returning lets Xlib carry on, and the call that failed reports it through its own result, as
  // XGetWindowAttributes does with 0.
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  char text[256] = {};
  XGetErrorText(error->display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "X error: %s (request %d)\n", text, error->request_code);
  std::abort();
}

// The reason Xvfb gives when it cannot start: the line after its "Fatal server error:".
std::string FatalErrorOf(const std::string& log) {
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    // The second getline moves on to the line after the marker. If the log stops at the marker,
    // the loop ends and the fallback text is used.
    if (line.ends_with("Fatal server error:") && std::getline(lines, line)) {
      return line.starts_with("(EE) ") ? line.substr(5) : line;
    }
  }
  return "it ended without saying why";
}

int ShiftOf(unsigned long mask) {
  // The number of trailing zero bits is the distance to shift: a mask of 0xFF00 gives 8.
  return std::countr_zero(mask);
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    // The condition is tested before the clock, so it runs at least once even with a zero timeout,
    // and once more after the last sleep.
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

VirtualDisplay::VirtualDisplay(int width, int height) {
  // Xlib keeps one error handler per process, so this covers connections opened elsewhere in the
  // test as well. It is set before the first request that could fail.
  XSetErrorHandler(IgnoreVanishedWindow);
  // With -displayfd the server itself takes the first display number nobody holds, and writes it
  // there once it accepts clients. -noreset keeps it up between the clients a test connects and
  // disconnects.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_.emplace(harness::Launch{.command = {"Xvfb", "-displayfd", "1", "-noreset", "-nolisten",
                                              "tcp", "-screen", "0", screen}});
  std::string number;
  WaitUntil([&] {
    const std::string written = server_->StandardOutput();
    // The newline marks the number as complete. Without that check, a read that caught only the
    // "1" of "12" would name the wrong display.
    if (written.ends_with('\n')) number = written.substr(0, written.size() - 1);
    // A server that has already ended stops the wait at once instead of using up the timeout.
    return !number.empty() || !server_->Running();
  });
  if (number.empty()) {
    throw std::runtime_error("Xvfb did not start: " + FatalErrorOf(server_->StandardError()));
  }
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
  if (display_ == nullptr) throw std::runtime_error("cannot connect to the Xvfb on " + name_);
}

VirtualDisplay::~VirtualDisplay() {
  // The connection closes while the server still runs, because Xlib by default exits the whole
  // process when it finds a connection broken.
  if (display_ != nullptr) XCloseDisplay(display_);
  if (server_) {
    server_->Signal(SIGTERM);
    server_->WaitForExit(5s);
  }
}

void VirtualDisplay::KillServer() {
  if (display_ != nullptr) XCloseDisplay(display_);
  // The null pointer keeps the destructor from closing the connection a second time. X() returns
  // null from here on, so the display can no longer be used for requests.
  display_ = nullptr;
  if (!server_) return;
  server_->Kill();
  server_.reset();
  // A killed server leaves its lock and socket behind for the next one to clear.
  const std::string number = name_.substr(1);
  ::unlink(("/tmp/.X" + number + "-lock").c_str());
  ::unlink(("/tmp/.X11-unix/X" + number).c_str());
}

void Xdotool(const std::string& display, const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const harness::Finished run =
      harness::Run({.command = command, .environment = {"DISPLAY=" + display}}, 20s);
  if (!run.Exited(0)) {
    std::ostringstream message;
    message << "xdotool " << arguments.front() << " " << run << ": " << run.err;
    throw std::runtime_error(message.str());
  }
}

std::vector<XID> TopLevelWindows(Display* x) {
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<XID> windows;
  if (XQueryTree(x, DefaultRootWindow(x), &root_return, &parent, &children, &count) != 0) {
    windows.assign(children, children + count);
    if (children != nullptr) XFree(children);
  }
  return windows;
}

std::string StringProperty(Display* x, XID window, const char* name) {
  XTextProperty text{};
  std::string value;
  const Atom atom = XInternAtom(x, name, False);
  // A missing property and an empty one both come back as an empty string.
  if (XGetTextProperty(x, window, &text, atom) != 0 && text.value != nullptr) {
    value.assign(reinterpret_cast<const char*>(text.value), text.nitems);
    XFree(text.value);
  }
  return value;
}

std::pair<std::string, std::string> WindowClass(Display* x, XID window) {
  XClassHint hint{};
  if (XGetClassHint(x, window, &hint) == 0) return {};
  std::pair<std::string, std::string> names{hint.res_name ? hint.res_name : "",
                                            hint.res_class ? hint.res_class : ""};
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return names;
}

MapWatch::MapWatch(Display* x) : x_(x) {
  // On the root window this mask reports the mapping of its direct children. The XSync makes sure
  // the server has taken the selection before the constructor returns, so a window mapped right
  // afterwards is not missed.
  XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
  XSync(x_, False);
}

bool MapWatch::AnyWindowMapped() {
  // The sync brings in the events the server has sent so far. The loop then empties the queue, so
  // a later call reports just what was mapped since this one; events of other kinds on this
  // connection are dropped too.
  XSync(x_, False);
  bool mapped = false;
  while (XPending(x_) > 0) {
    XEvent event;
    XNextEvent(x_, &event);
    mapped |= event.type == MapNotify;
  }
  return mapped;
}

bool IsShown(Display* x, XID window) {
  XWindowAttributes attributes{};
  // IsViewable also requires the window's ancestors to be mapped, so a mapped window inside a
  // hidden frame counts as not shown. A window that has gone gives false.
  return XGetWindowAttributes(x, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

std::optional<XID> FindShownWindow(Display* x, const std::string& title) {
  // XQueryTree lists children from the bottom of the stack up, so of two shown windows with the
  // same title the lower one is returned.
  for (XID window : TopLevelWindows(x)) {
    if (StringProperty(x, window, "WM_NAME") == title && IsShown(x, window)) return window;
  }
  return std::nullopt;
}

std::optional<XID> FindMappedWindow(Display* x, const std::string& title,
                                    std::chrono::milliseconds timeout) {
  std::optional<XID> found;
  // The assignment inside the condition keeps the latest search result, which is empty if the time
  // runs out.
  WaitUntil([&] { return (found = FindShownWindow(x, title)).has_value(); }, timeout);
  return found;
}

Rect ClientArea(Display* x, XID window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(x, window, &attributes);
  int left = 0, top = 0;
  Window child = 0;
  // The position in the attributes is relative to the parent, which may be a window manager's
  // frame. Translating the window's own (0, 0) to the root gives the place on the screen.
  XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
  return {left, top, attributes.width, attributes.height};
}

Picture Capture(Display* x, XID window, Rect rect) {
  const Rect area = ClientArea(x, window);
  // The pixels come from the root window, so whatever covers the window at that moment is in the
  // picture too.
  return Capture(x, Rect{area.x + rect.x, area.y + rect.y, rect.width, rect.height});
}

Picture Capture(Display* x, Rect area) {
  XSync(x, False);
  XImage* image =
      XGetImage(x, DefaultRootWindow(x), area.x, area.y, static_cast<unsigned>(area.width),
                static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  if (image == nullptr) throw std::runtime_error("XGetImage failed");
  Picture picture{area.width, area.height, {}};
  picture.pixels.reserve(static_cast<std::size_t>(area.width) * area.height);
  // The shifts follow the masks of the image instead of a fixed channel order. With a red mask of
  // 0xFF0000 the shift is 16, and pixel 0x123456 yields red 0x12.
  const int red = ShiftOf(image->red_mask), green = ShiftOf(image->green_mask),
            blue = ShiftOf(image->blue_mask);
  for (int row = 0; row < area.height; ++row) {
    for (int column = 0; column < area.width; ++column) {
      const unsigned long pixel = XGetPixel(image, column, row);
      picture.pixels.push_back(
          fern::RgbColor(static_cast<std::uint8_t>((pixel & image->red_mask) >> red),
                         static_cast<std::uint8_t>((pixel & image->green_mask) >> green),
                         static_cast<std::uint8_t>((pixel & image->blue_mask) >> blue)));
    }
  }
  XDestroyImage(image);
  return picture;
}

Picture WaitForChange(Display* x, Rect area, const Picture& before,
                      std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Picture now = Capture(x, area);
  // On a timeout the result still equals `before`; comparing the two is how a caller tells that
  // nothing changed.
  while (now.pixels == before.pixels && Clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    now = Capture(x, area);
  }
  return now;
}

Picture WaitForStill(Display* x, Rect area, std::chrono::milliseconds settle,
                     std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Picture last = Capture(x, area);
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(settle);
    Picture now = Capture(x, area);
    // Each capture is compared with the one just before it, not with the first. If the time runs
    // out, the latest capture is returned although it was still changing.
    if (now.pixels == last.pixels) return now;
    last = std::move(now);
  }
  return last;
}

std::vector<std::uint32_t> CardinalProperty(Display* x, XID window, const char* name) {
  std::vector<std::uint32_t> values;
  const Atom atom = XInternAtom(x, name, False);
  long offset = 0;
  while (true) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The offset counts 32-bit units, as `count` does, so adding them up continues a long property
    // where the last read stopped. A property that does not exist has format 0 and gives an empty
    // list.
    if (XGetWindowProperty(x, window, atom, offset, 1 << 20, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != Success ||
        format != 32) {
      if (data != nullptr) XFree(data);
      break;
    }
    // Xlib hands 32-bit items over as longs.
    const auto* items = reinterpret_cast<const long*>(data);
    for (unsigned long i = 0; i < count; ++i)
      values.push_back(static_cast<std::uint32_t>(items[i]));
    XFree(data);
    offset += static_cast<long>(count);
    if (after == 0) break;
  }
  return values;
}

void ResizeWindow(Display* x, XID window, int width, int height) {
  XResizeWindow(x, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(x, False);
  // The new size may be applied later than the request. If it never is, the wait ends after its
  // default timeout and the function returns without reporting it.
  WaitUntil([&] {
    const Rect area = ClientArea(x, window);
    return area.width == width && area.height == height;
  });
}

void Minimise(Display* x, XID window) {
  XUnmapWindow(x, window);
  XSync(x, False);
  WaitUntil([&] { return !IsShown(x, window); });
}

void Restore(Display* x, XID window) {
  XMapWindow(x, window);
  XSync(x, False);
  WaitUntil([&] { return IsShown(x, window); });
}

void GiveFocus(Display* x, XID window) {
  // The window must be viewable: otherwise the server answers BadMatch, which the error handler
  // does not tolerate, and the process aborts.
  XSetInputFocus(x, window, RevertToParent, CurrentTime);
  XSync(x, False);
}

void RequestClose(Display* x, XID window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window. The program
  // decides what to do with it, so the window may still exist on return.
  XSendEvent(x, window, False, NoEventMask, &event);
  XSync(x, False);
}

bool WaitUntilSettled(Display* x, const harness::Process& process, XID window, Rect rect,
                      std::chrono::milliseconds timeout) {
  // Quiet means: no processor time used and no pixel changed over several samples in a row.
  std::optional<Picture> last_picture;
  // No reading equals -2, so the first sample cannot count as quiet. A missing reading becomes -1,
  // and two of those in a row match, so a process that can no longer be measured settles once its
  // picture stands still.
  double last_processor = -2;
  int quiet_samples = 0;
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    const double processor = harness::ProcessorSeconds(process.Pid()).value_or(-1);
    Picture picture = Capture(x, window, rect);
    const bool quiet = processor == last_processor && last_picture && picture == *last_picture;
    quiet_samples = quiet ? quiet_samples + 1 : 0;
    // The first sample has nothing to match, so success takes at least four samples, and one busy
    // sample starts the count again.
    if (quiet_samples >= 3) return true;
    last_processor = processor;
    last_picture = std::move(picture);
  }
  return false;
}

}  // namespace x_harness
