#include "tests/x_harness/window_manager.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace x_harness {

namespace {

std::vector<XID> WindowListProperty(Display* x, XID window, const char* name) {
  std::vector<XID> windows;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 1 << 16, False, XA_WINDOW,
                         &type, &format, &count, &after, &data) == Success &&
      format == 32) {
    // Xlib hands 32-bit items over as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    windows.assign(items, items + count);
  }
  if (data != nullptr) XFree(data);
  return windows;
}

// Whether a window manager has taken the screen: it owns the WM_S0 selection and has put up the
// check window that names it.
bool OwnsTheScreen(Display* x) {
  return XGetSelectionOwner(x, XInternAtom(x, "WM_S0", False)) != None &&
         WindowListProperty(x, DefaultRootWindow(x), "_NET_SUPPORTING_WM_CHECK").size() == 1;
}

// A message to the window manager about `window`, as pagers and task bars send them.
void SendToWindowManager(Display* x, XID window, const char* message, long first, long second) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, message, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = first;
  event.xclient.data.l[1] = second;
  XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XSync(x, False);
}

}  // namespace

WindowManager::WindowManager(const VirtualDisplay& display) {
  // Its log and session files go to a directory of its own rather than the user's home.
  std::string directory = "/tmp/fern-x-harness-wm-XXXXXX";
  if (::mkdtemp(directory.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  directory_ = directory;
  // Owning the selection is not enough: openbox drops map requests that arrive while it is still
  // starting up. It runs its start-up command once it is done.
  const std::string ready_file = directory + "/ready";
  process_.emplace(
      harness::Launch{.command = {"openbox", "--config-file", FERN_OPENBOX_CONFIG, "--sm-disable",
                                  "--startup", "touch " + ready_file},
                      .environment = {"DISPLAY=" + display.Name(), "XDG_CACHE_HOME=" + directory,
                                      "XDG_CONFIG_HOME=" + directory, "XDG_DATA_HOME=" + directory},
                      .output = {harness::Output::kDiscarded}});
  const bool ready = WaitUntil([&] {
    return !process_->Running() ||
           (::access(ready_file.c_str(), F_OK) == 0 && OwnsTheScreen(display.X()));
  });
  if (!ready || !process_->Running()) {
    const std::string error = process_->StandardError();
    Stop();
    throw std::runtime_error("openbox did not take the screen " + display.Name() + ": " + error);
  }
}

WindowManager::~WindowManager() {
  Stop();
}

void WindowManager::Stop() {
  if (process_) {
    process_->Signal(SIGTERM);
    process_->WaitForExit(std::chrono::seconds(5));
    process_.reset();  // kills it if it is still running
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::optional<FrameExtents> FrameExtentsOf(Display* x, XID window) {
  const std::vector<std::uint32_t> values = CardinalProperty(x, window, "_NET_FRAME_EXTENTS");
  if (values.size() != 4) return std::nullopt;
  return FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[1]),
                      static_cast<int>(values[2]), static_cast<int>(values[3])};
}

std::optional<XID> FindManagedWindow(Display* x, const std::string& title,
                                     std::chrono::milliseconds timeout) {
  std::optional<XID> found;
  WaitUntil(
      [&] {
        for (XID window : WindowListProperty(x, DefaultRootWindow(x), "_NET_CLIENT_LIST")) {
          if (StringProperty(x, window, "WM_NAME") == title && IsShown(x, window)) {
            found = window;
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

void Iconify(Display* x, XID window) {
  XIconifyWindow(x, window, DefaultScreen(x));
  XSync(x, False);
  WaitUntil([&] { return !IsShown(x, window); });
}

void Activate(Display* x, XID window) {
  // Source 2: a request on the user's behalf, which window managers do not second-guess.
  SendToWindowManager(x, window, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
  WaitUntil([&] {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    return IsShown(x, window) && focus == window;
  });
}

}  // namespace x_harness
