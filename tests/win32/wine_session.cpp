/*
 * Runs Windows programs under Wine in a private prefix, on the virtual screen named at
 * construction. Programs and Wine's own tools alike get their command line and environment from
 * InPrefix, so they share one prefix and one display. EnsurePrefix has to come before the first
 * program is started. Run builds on Start, and TickCount on Run.
 */
#include "tests/win32/wine_session.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace wine_test {

Wine::Wine(const VirtualDisplay& screen) : display_(screen.Name()) {}

Wine::~Wine() {
  // Ends whatever is left of the programs of this prefix, the desktop process included.
  RunTool(WINESERVER_PATH, {"-k"}, 20s);
  // -k only asks the server to stop; -w waits until it has gone, so nothing of the prefix outlives
  // this object's screen.
  RunTool(WINESERVER_PATH, {"-w"}, 20s);
}

harness::Launch Wine::InPrefix(const std::string& program,
                               const std::vector<std::string>& args) const {
  std::vector<std::string> command{program};
  command.insert(command.end(), args.begin(), args.end());
  return {.command = command,
          .environment = {
              "DISPLAY=" + display_,
              std::string("WINEPREFIX=") + WINE_PREFIX_DIR,
              "WINEARCH=win32",
              "WINEDEBUG=-all",
              // No dialogs offering to install the .NET and HTML runtimes.
              "WINEDLLOVERRIDES=mscoree,mshtml=",
              // Menu texts and their keys as the tests type them.
              "LC_ALL=C.UTF-8",
              "LANG=C.UTF-8",
          }};
}

harness::Finished Wine::RunTool(const std::string& tool, const std::vector<std::string>& args,
                                std::chrono::milliseconds timeout) {
  return harness::Run(InPrefix(tool, args), timeout);
}

void Wine::EnsurePrefix() {
  // The lock file lies beside the prefix, not in it, so the parent directory must exist before the
  // lock can be taken.
  std::filesystem::create_directories(std::filesystem::path(WINE_PREFIX_DIR).parent_path());
  const std::string lock_path = std::string(WINE_PREFIX_DIR) + ".lock";
  const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT, 0644);
  // Test processes may run in parallel. The first creates the prefix while the others block here,
  // then find system.reg and skip the work.
  flock(lock, LOCK_EX);
  if (!std::filesystem::exists(std::filesystem::path(WINE_PREFIX_DIR) / "system.reg")) {
    const harness::Finished boot = RunTool(WINEBOOT_PATH, {"-i"}, 240s);
    // The server writes the registry files out as it ends, so the lock is held until then.
    RunTool(WINESERVER_PATH, {"-w"}, 60s);
    if (!boot.Exited(0)) {
      // Released by hand before the throw, because a plain descriptor is not closed by stack
      // unwinding.
      flock(lock, LOCK_UN);
      close(lock);
      throw std::runtime_error("wineboot failed: " + boot.err);
    }
  }
  flock(lock, LOCK_UN);
  close(lock);
}

std::unique_ptr<Process> Wine::Start(const std::filesystem::path& exe,
                                     const std::vector<std::string>& args) {
  // Wine itself is the program launched and the Windows executable its first argument, as in "wine
  // probe.exe ticks".
  std::vector<std::string> arguments{exe.string()};
  arguments.insert(arguments.end(), args.begin(), args.end());
  return std::make_unique<Process>(InPrefix(WINE_PATH, arguments));
}

std::string Wine::Run(const std::filesystem::path& exe, const std::vector<std::string>& args) {
  auto process = Start(exe, args);
  // Any result but status 0 within 60 seconds throws runtime_error, which the window tests catch
  // to retry their probe.
  if (!process->WaitForExit(60s).Exited(0)) {
    throw std::runtime_error(exe.string() + " failed: " + process->StandardError());
  }
  return process->StandardOutput();
}

std::uint32_t Wine::TickCount() {
  // stoul stops at the line end after the digits. The count is in milliseconds and wraps to 0
  // after about 49.7 days.
  return static_cast<std::uint32_t>(std::stoul(Run(WIN32_PROBE_EXE, {"ticks"})));
}

void ClickAt(const std::string& display, int x, int y) {
  Xdotool(display, {"mousemove", std::to_string(x), std::to_string(y)});
  std::this_thread::sleep_for(100ms);
  Xdotool(display, {"click", "1"});
}

void Keys(const std::string& display, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    // One entry may be a whole chord, such as alt+space, pressed and released together before the
    // pause.
    Xdotool(display, {"key", key});
    std::this_thread::sleep_for(400ms);
  }
}

}  // namespace wine_test
