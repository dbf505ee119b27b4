#pragma once
// A real window manager on the tests' X server, and what a person does through it: the frame
// it puts around a window, minimising, restoring and closing.

#include <chrono>
#include <optional>
#include <string>

#include "harness/process.hpp"
#include "tests/x_harness/x_session.hpp"

namespace x_harness {

// Debian's openbox with the tests' own configuration on `display`. Once the constructor returns
// it owns the screen and manages every window mapped from then on (else the constructor throws);
// it is stopped on destruction.
class WindowManager {
 public:
  explicit WindowManager(const VirtualDisplay& display);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

 private:
  void Stop();

  std::string directory_;  // openbox's own files, and the sign that its start-up is over
  std::optional<harness::Process> process_;
};

// How far the frame reaches beyond the client area on each side.
struct FrameExtents {
  int left, right, top, bottom;
};

// The window's _NET_FRAME_EXTENTS, once the window manager has set them.
std::optional<FrameExtents> FrameExtentsOf(Display* x, XID window);
// The client window titled `title` that the window manager lists as managed (_NET_CLIENT_LIST),
// once it is shown.
std::optional<XID> FindManagedWindow(Display* x, const std::string& title,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Asks the window manager to minimise the window (WM_CHANGE_STATE); returns once it is hidden.
void Iconify(Display* x, XID window);
// Asks the window manager to show and focus the window (_NET_ACTIVE_WINDOW); returns once it is
// shown and has the focus.
void Activate(Display* x, XID window);

}  // namespace x_harness
