#include "tests/x_harness/x_session.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace x_harness {

namespace {

// Windows come and go under the test's feet (the programs' own, and those Wine makes and destroys
// for menus at any moment): a request about one that went away between listing the windows and
// asking about it is no failure. Any other error is a fault of the test and ends it loudly.
int IgnoreVanishedWindow(Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  char text[256] = {};
  XGetErrorText(error->display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "X error: %s (request %d)\n", text, error->request_code);
  std::abort();
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The name part of a "NAME=value" entry.
std::string_view NameOf(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

// Starts `command` with DISPLAY set to `display` and `extra` ("NAME=value") put over the inherited
// environment, standard input from /dev/null, standard output into `stdout_path` and standard
// error into `stderr_path` (each /dev/null when empty).
pid_t Spawn(const std::vector<std::string>& command, const std::string& display,
            const std::vector<std::string>& extra, const std::string& stdout_path,
            const std::string& stderr_path) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name = NameOf(*entry);
    const bool replaced =
        name == "DISPLAY" ||
        std::any_of(extra.begin(), extra.end(), [&](auto& e) { return NameOf(e) == name; });
    if (!replaced) environment.emplace_back(*entry);
  }
  environment.insert(environment.end(), extra.begin(), extra.end());
  if (!display.empty()) environment.push_back("DISPLAY=" + display);
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_RDWR);
    const auto output = [&](const std::string& path) {
      return path.empty() ? null_fd : ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CREAT, 0600);
    };
    const int out_fd = output(stdout_path);
    const int err_fd = output(stderr_path);
    ::dup2(null_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    ::setpgid(0, 0);
    ::execve(argv[0], argv.data(), envp.data());
    // Not found as given: look along PATH.
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

std::string ProcStatField(pid_t pid, int field) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Fields after the command name, which is in parentheses and may hold spaces.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(text.substr(close + 2));
  std::string value;
  for (int i = 3; i <= field && rest >> value; ++i) {
  }
  return value;
}

int ShiftOf(unsigned long mask) {
  return std::countr_zero(mask);
}

std::string TemporaryFile(const char* kind) {
  std::string name = std::string("/tmp/fern-x-harness-") + kind + "-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  ::close(fd);
  return name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

VirtualDisplay::VirtualDisplay(int width, int height) {
  XSetErrorHandler(IgnoreVanishedWindow);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const unsigned start =
      200 +
      static_cast<unsigned>(::getpid() * 7919u + Clock::now().time_since_epoch().count()) % 700;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const unsigned number = 200 + (start - 200 + attempt * 37) % 700;
    if (Exists("/tmp/.X" + std::to_string(number) + "-lock") ||
        Exists("/tmp/.X11-unix/X" + std::to_string(number))) {
      continue;
    }
    const std::string name = std::string(":").append(std::to_string(number));
    const pid_t server = Spawn(
        {"Xvfb", name, "-noreset", "-nolisten", "tcp", "-screen", "0", screen}, "", {}, "", "");
    bool ended = false;
    Display* display = nullptr;
    WaitUntil([&] {
      int status = 0;
      if (::waitpid(server, &status, WNOHANG) == server) return ended = true;
      if (!Exists("/tmp/.X11-unix/X" + std::to_string(number))) return false;
      display = XOpenDisplay(name.c_str());
      return display != nullptr;
    });
    if (display != nullptr) {
      name_ = name;
      server_ = server;
      display_ = display;
      return;
    }
    if (!ended) {  // never came up: give up on this number
      ::kill(server, SIGKILL);
      ::waitpid(server, nullptr, 0);
    }
  }
  throw std::runtime_error("could not start Xvfb on any free display");
}

VirtualDisplay::~VirtualDisplay() {
  if (display_ != nullptr) XCloseDisplay(display_);
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    if (!WaitUntil([&] { return ::waitpid(server_, nullptr, WNOHANG) == server_; }, 5s)) {
      ::kill(server_, SIGKILL);
      ::waitpid(server_, nullptr, 0);
    }
  }
}

void VirtualDisplay::KillServer() {
  if (display_ != nullptr) XCloseDisplay(display_);
  display_ = nullptr;
  if (server_ > 0) {
    ::kill(server_, SIGKILL);
    ::waitpid(server_, nullptr, 0);
    // A killed server leaves its lock and socket behind, which would keep the number taken.
    const std::string number = name_.substr(1);
    ::unlink(("/tmp/.X" + number + "-lock").c_str());
    ::unlink(("/tmp/.X11-unix/X" + number).c_str());
  }
  server_ = -1;
}

Process::Process(const std::string& path, const std::vector<std::string>& arguments,
                 const std::string& display, const std::vector<std::string>& environment)
    : stdout_path_(TemporaryFile("stdout")), stderr_path_(TemporaryFile("stderr")) {
  std::vector<std::string> command{path};
  command.insert(command.end(), arguments.begin(), arguments.end());
  pid_ = Spawn(command, display, environment, stdout_path_, stderr_path_);
}

Process::~Process() {
  Kill();
  ::unlink(stdout_path_.c_str());
  ::unlink(stderr_path_.c_str());
}

void Process::Kill() {
  if (!Running()) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  if (::waitpid(pid_, &status, 0) == pid_) status_ = StatusOf(status);
}

bool Process::Running() {
  if (status_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = StatusOf(status);
    return false;
  }
  return true;
}

std::optional<int> Process::WaitForExit(std::chrono::milliseconds timeout) {
  WaitUntil([&] { return !Running(); }, timeout);
  return status_;
}

std::string Process::StandardOutput() const {
  return ReadFile(stdout_path_);
}

std::string Process::StandardError() const {
  return ReadFile(stderr_path_);
}

long Process::CpuTicks() const {
  const std::string user = ProcStatField(pid_, 14);
  const std::string system = ProcStatField(pid_, 15);
  if (user.empty() || system.empty()) return -1;
  return std::stol(user) + std::stol(system);
}

int Run(const std::vector<std::string>& command, const std::string& display) {
  const pid_t pid = Spawn(command, display, {}, "", "");
  int status = 0;
  ::waitpid(pid, &status, 0);
  return StatusOf(status);
}

void Xdotool(const std::string& display, const std::vector<std::string>& arguments) {
  Process xdotool("xdotool", arguments, display);
  if (xdotool.WaitForExit(20s) != 0) {
    throw std::runtime_error("xdotool failed: " + xdotool.StandardError());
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
  XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
  XSync(x_, False);
}

bool MapWatch::AnyWindowMapped() {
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
  return XGetWindowAttributes(x, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

std::optional<XID> FindShownWindow(Display* x, const std::string& title) {
  for (XID window : TopLevelWindows(x)) {
    if (StringProperty(x, window, "WM_NAME") == title && IsShown(x, window)) return window;
  }
  return std::nullopt;
}

std::optional<XID> FindMappedWindow(Display* x, const std::string& title,
                                    std::chrono::milliseconds timeout) {
  std::optional<XID> found;
  WaitUntil([&] { return (found = FindShownWindow(x, title)).has_value(); }, timeout);
  return found;
}

Rect ClientArea(Display* x, XID window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(x, window, &attributes);
  int left = 0, top = 0;
  Window child = 0;
  XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
  return {left, top, attributes.width, attributes.height};
}

Picture Capture(Display* x, XID window, Rect rect) {
  const Rect area = ClientArea(x, window);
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
  XSendEvent(x, window, False, NoEventMask, &event);
  XSync(x, False);
}

bool WaitUntilSettled(Display* x, const Process& process, XID window, Rect rect,
                      std::chrono::milliseconds timeout) {
  // Quiet means: no processor time used and no pixel changed over several samples in a row.
  std::optional<Picture> last_picture;
  long last_ticks = -2;
  int quiet_samples = 0;
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    const long ticks = process.CpuTicks();
    Picture picture = Capture(x, window, rect);
    const bool quiet = ticks == last_ticks && last_picture && picture == *last_picture;
    quiet_samples = quiet ? quiet_samples + 1 : 0;
    if (quiet_samples >= 3) return true;
    last_ticks = ticks;
    last_picture = std::move(picture);
  }
  return false;
}

}  // namespace x_harness
