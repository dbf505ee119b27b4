#pragma once
// Driving programs on a private X server as a person would: an Xvfb of the test's own, the
// programs started on it, real input through xdotool, and the screen's pixels read back. Shared
// by the window tests, the stress tests and the tests under Wine.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fern/color.hpp"
#include "harness/process.hpp"

typedef struct _XDisplay Display;
typedef unsigned long XID;

namespace x_harness {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Polls `condition` every few milliseconds until it holds or `timeout` has passed.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// An Xvfb on a display number that nobody else uses, 24-bit colour, ended on destruction.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(int width = 1920, int height = 1080);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& Name() const { return name_; }  // e.g. ":4"
  // The test's own connection.
  Display* X() const { return display_; }
  // Ends the server at once, as a crash would, after closing the test's own connection.
  void KillServer();

 private:
  std::optional<harness::Process> server_;
  std::string name_;
  Display* display_ = nullptr;
};

// Real input through the XTest extension: runs xdotool with `arguments` on `display`, and throws
// with what it wrote when it fails.
void Xdotool(const std::string& display, const std::vector<std::string>& arguments);

struct Rect {
  int x, y, width, height;
};

// A picture read back from the screen, colours as 0x00BBGGRR.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<fern::Color> pixels;
  fern::Color At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool operator==(const Picture&) const = default;
};

// The top-level window titled `title` that is shown now, if there is one.
std::optional<XID> FindShownWindow(Display* x, const std::string& title);
// The top-level window titled `title`, once it is mapped.
std::optional<XID> FindMappedWindow(Display* x, const std::string& title,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Every top-level window that exists now, mapped or not.
std::vector<XID> TopLevelWindows(Display* x);
// The window's client area on the screen (absolute position and size).
Rect ClientArea(Display* x, XID window);
bool IsShown(Display* x, XID window);
// `area` of the screen (absolute position and size) as it shows now.
Picture Capture(Display* x, Rect area);
// `rect` of the window's client area as the screen shows it.
Picture Capture(Display* x, XID window, Rect rect);
// Waits until `area` of the screen shows something other than `before`; what it shows then.
Picture WaitForChange(Display* x, Rect area, const Picture& before,
                      std::chrono::milliseconds timeout);
// Waits until `area` of the screen shows the same picture twice, `settle` apart; the last one.
Picture WaitForStill(Display* x, Rect area, std::chrono::milliseconds settle,
                     std::chrono::milliseconds timeout);
// The 32-bit values of a property of type CARDINAL (e.g. _NET_WM_ICON).
std::vector<std::uint32_t> CardinalProperty(Display* x, XID window, const char* name);
std::string StringProperty(Display* x, XID window, const char* name);
// WM_CLASS: the instance name and the class name.
std::pair<std::string, std::string> WindowClass(Display* x, XID window);

// Watches the screen for any window being mapped from its construction on.
class MapWatch {
 public:
  explicit MapWatch(Display* x);
  bool AnyWindowMapped();

 private:
  Display* x_;
};

// What a window manager does on the user's behalf.
void ResizeWindow(Display* x, XID window, int width, int height);
void Minimise(Display* x, XID window);  // unmaps
void Restore(Display* x, XID window);   // maps again
void GiveFocus(Display* x, XID window);
void RequestClose(Display* x, XID window);  // WM_DELETE_WINDOW

// Waits until the process has stopped working and `rect` of the window no longer changes.
// False when that did not happen within the timeout.
bool WaitUntilSettled(Display* x, const harness::Process& process, XID window, Rect rect,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace x_harness
