#include "tests/win32/wine_session.hpp"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace wine_test {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The environment with `extra` ("NAME=value") put over it.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    merged[entry.substr(0, entry.find('='))] = entry;
  }
  for (const std::string& entry : extra) merged[entry.substr(0, entry.find('='))] = entry;
  std::vector<std::string> result;
  for (auto& [name, entry] : merged) result.push_back(entry);
  return result;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& out, const std::string& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = argv;
  std::vector<std::string> environment = env;
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, CStrings(args).data(),
                                 CStrings(environment).data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("Cannot start " + argv[0] + ": " + std::strerror(failed));
  return pid;
}

std::optional<int> Reap(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                 const std::filesystem::path& output_dir) {
  static int count = 0;
  const std::string stem = std::filesystem::path(argv.back()).filename().string();
  out_ = output_dir / (std::to_string(++count) + "-" + stem + ".out");
  err_ = output_dir / (std::to_string(count) + "-" + stem + ".err");
  pid_ = Spawn(argv, MergedEnvironment(extra_env), out_.string(), err_.string());
}

Process::~Process() {
  if (Running()) Kill();
}

std::optional<int> Process::Wait(std::chrono::milliseconds timeout) {
  if (!status_) status_ = Reap(pid_, timeout);
  return status_;
}

bool Process::Running() { return !Wait(0ms).has_value(); }

void Process::Kill() {
  if (!Running()) return;
  kill(pid_, SIGKILL);
  Wait(5s);
}

std::string Process::Stdout() const { return ReadFile(out_); }
std::string Process::Stderr() const { return ReadFile(err_); }

namespace {
// Wine makes and destroys windows of its own (menus, for one) at any moment: a window that went
// away between listing the windows and asking about it is no failure of the test.
int IgnoreVanishedWindow(::Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  char text[256] = {};
  XGetErrorText(error->display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "X error: %s (request %d)\n", text, error->request_code);
  std::abort();
}
}  // namespace

VirtualScreen::VirtualScreen(int width, int height) {
  XSetErrorHandler(IgnoreVanishedWindow);
  // A display number of our own, away from the low numbers people and other tests use.
  std::mt19937 pick(static_cast<std::uint32_t>(getpid()) ^ std::random_device{}());
  for (int attempt = 0; attempt < 40 && display_ == nullptr; ++attempt) {
    const int number = 200 + static_cast<int>(pick() % 700);
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    if (std::filesystem::exists(lock) || std::filesystem::exists(socket)) continue;
    std::string name = std::to_string(number);
    name.insert(name.begin(), ':');
    const std::string log = "/dev/null";
    pid_ = Spawn({XVFB_PATH, name, "-screen", "0",
                  std::to_string(width) + "x" + std::to_string(height) + "x24", "-noreset",
                  "-nolisten", "tcp"},
                 MergedEnvironment({}), log, log);
    for (int wait = 0; wait < 100 && display_ == nullptr; ++wait) {
      if (Reap(pid_, 0ms)) break;  // the number was taken after all
      std::this_thread::sleep_for(50ms);
      display_ = XOpenDisplay(name.c_str());
    }
    if (display_ != nullptr) {
      number_ = number;
      display_name_ = name;
    } else if (!Reap(pid_, 0ms)) {
      kill(pid_, SIGKILL);
      Reap(pid_, 5s);
    }
  }
  if (display_ == nullptr) throw std::runtime_error("Cannot start a virtual X server.");
}

VirtualScreen::~VirtualScreen() {
  XCloseDisplay(display_);
  kill(pid_, SIGTERM);
  if (!Reap(pid_, 5s)) {
    kill(pid_, SIGKILL);
    Reap(pid_, 5s);
  }
}

Picture Capture(::Display* display, Rect area) {
  XSync(display, False);
  XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                            static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) throw std::runtime_error("Cannot read the screen.");
  Picture picture{area.width, area.height, {}};
  picture.pixels.reserve(static_cast<std::size_t>(area.width) * area.height);
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      picture.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return picture;
}

std::optional<std::pair<::Window, Rect>> FindWindow(::Display* display, const std::string& name) {
  ::Window root = DefaultRootWindow(display);
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  std::optional<std::pair<::Window, Rect>> found;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* window_name = nullptr;
    if (XFetchName(display, children[i], &window_name) == 0 || window_name == nullptr) continue;
    const bool matches = name == window_name;
    XFree(window_name);
    XWindowAttributes attributes;
    if (!matches || !XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable) {
      continue;
    }
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
    found = {children[i], Rect{x, y, attributes.width, attributes.height}};
  }
  if (children != nullptr) XFree(children);
  return found;
}

std::optional<std::pair<::Window, Rect>> WaitForWindow(::Display* display, const std::string& name,
                                                       std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto found = FindWindow(display, name)) return found;
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

Picture WaitForChange(::Display* display, Rect area, const Picture& before,
                      std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Picture now = Capture(display, area);
  while (now.pixels == before.pixels && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    now = Capture(display, area);
  }
  return now;
}

Picture WaitForStill(::Display* display, Rect area, std::chrono::milliseconds settle,
                     std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Picture last = Capture(display, area);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(settle);
    Picture now = Capture(display, area);
    if (now.pixels == last.pixels) return now;
    last = std::move(now);
  }
  return last;
}

Wine::Wine(const VirtualScreen& screen) : display_(screen.Name()) {
  output_dir_ = std::filesystem::path(WINE_TEST_OUTPUT_DIR) / std::to_string(getpid());
  std::filesystem::create_directories(output_dir_);
}

Wine::~Wine() {
  // Ends whatever is left of the programs of this prefix, the desktop process included.
  Process stop({WINESERVER_PATH, "-k"}, Environment(), output_dir_);
  stop.Wait(20s);
  Process wait({WINESERVER_PATH, "-w"}, Environment(), output_dir_);
  wait.Wait(20s);
}

std::vector<std::string> Wine::Environment() const {
  return {
      std::string("WINEPREFIX=") + WINE_PREFIX_DIR,
      "WINEARCH=win32",
      "WINEDEBUG=-all",
      // No dialogs offering to install the .NET and HTML runtimes.
      "WINEDLLOVERRIDES=mscoree,mshtml=",
      "DISPLAY=" + display_,
      // Menu texts and their keys as the tests type them.
      "LC_ALL=C.UTF-8",
      "LANG=C.UTF-8",
  };
}

void Wine::EnsurePrefix() {
  std::filesystem::create_directories(std::filesystem::path(WINE_PREFIX_DIR).parent_path());
  const std::string lock_path = std::string(WINE_PREFIX_DIR) + ".lock";
  const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT, 0644);
  flock(lock, LOCK_EX);
  if (!std::filesystem::exists(std::filesystem::path(WINE_PREFIX_DIR) / "system.reg")) {
    Process boot({WINEBOOT_PATH, "-i"}, Environment(), output_dir_);
    const auto status = boot.Wait(240s);
    Process wait({WINESERVER_PATH, "-w"}, Environment(), output_dir_);
    wait.Wait(60s);
    if (status != 0) {
      flock(lock, LOCK_UN);
      close(lock);
      throw std::runtime_error("wineboot failed: " + boot.Stderr());
    }
  }
  flock(lock, LOCK_UN);
  close(lock);
}

std::unique_ptr<Process> Wine::Start(const std::filesystem::path& exe,
                                     const std::vector<std::string>& args) {
  std::vector<std::string> argv{WINE_PATH, exe.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<Process>(argv, Environment(), output_dir_);
}

std::string Wine::Run(const std::filesystem::path& exe, const std::vector<std::string>& args) {
  auto process = Start(exe, args);
  const auto status = process->Wait(60s);
  if (status != 0) {
    throw std::runtime_error(exe.string() + " failed: " + process->Stderr());
  }
  return process->Stdout();
}

std::uint32_t Wine::TickCount() {
  return static_cast<std::uint32_t>(std::stoul(Run(WIN32_PROBE_EXE, {"ticks"})));
}

void Xdotool(const std::string& display, const std::vector<std::string>& args) {
  std::vector<std::string> argv{XDOTOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  Process xdotool(argv, {"DISPLAY=" + display}, WINE_TEST_OUTPUT_DIR);
  if (xdotool.Wait(20s) != 0) throw std::runtime_error("xdotool failed: " + xdotool.Stderr());
}

void ClickAt(const std::string& display, int x, int y) {
  Xdotool(display, {"mousemove", std::to_string(x), std::to_string(y)});
  std::this_thread::sleep_for(100ms);
  Xdotool(display, {"click", "1"});
}

void Keys(const std::string& display, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    Xdotool(display, {"key", key});
    std::this_thread::sleep_for(400ms);
  }
}

}  // namespace wine_test
