#pragma once
// What the tests under Wine stand on: a virtual X server of their own, a private Wine prefix, the
// programs they start, real input events, and the screen's pixels.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wine_test {

using namespace std::chrono_literals;

// A started program: its exit status once it has ended, and what it wrote.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
          const std::filesystem::path& output_dir);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The exit status (or 128 + signal), or nothing if it is still running after `timeout`.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  bool Running();
  void Kill();
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path out_;
  std::filesystem::path err_;
};

// An Xvfb on a free display of its own (never :0), started with -noreset, 24-bit colour.
class VirtualScreen {
 public:
  VirtualScreen(int width, int height);
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  std::string Name() const { return display_name_; }
  ::Display* Connection() const { return display_; }

 private:
  int number_ = -1;
  std::string display_name_;
  pid_t pid_ = -1;
  ::Display* display_ = nullptr;
};

struct Rect {
  int x, y, width, height;
};

// Pixels read back from the screen, 0xRRGGBB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Picture Capture(::Display* display, Rect area);
// The viewable top-level X window with this name and its place on the screen, if there is one.
std::optional<std::pair<::Window, Rect>> FindWindow(::Display* display, const std::string& name);
// Waits for such a window to be mapped.
std::optional<std::pair<::Window, Rect>> WaitForWindow(::Display* display, const std::string& name,
                                                       std::chrono::milliseconds timeout);
// Waits until the area shows something other than `before`; returns what it shows then.
Picture WaitForChange(::Display* display, Rect area, const Picture& before,
                      std::chrono::milliseconds timeout);
// Waits until the area shows the same picture twice, `settle` apart.
Picture WaitForStill(::Display* display, Rect area, std::chrono::milliseconds settle,
                     std::chrono::milliseconds timeout);

// The private Wine prefix of one test run, in the build tree, kept between the tests of a run,
// and the programs started in it on a given screen.
class Wine {
 public:
  explicit Wine(const VirtualScreen& screen);
  // Ends every program of the prefix.
  ~Wine();
  // Creates the prefix unless it exists; first use is slow.
  void EnsurePrefix();

  std::unique_ptr<Process> Start(const std::filesystem::path& exe,
                                 const std::vector<std::string>& args = {});
  // Runs a program to its end and returns what it wrote on standard output.
  std::string Run(const std::filesystem::path& exe, const std::vector<std::string>& args = {});
  // The tick count Windows programs see now.
  std::uint32_t TickCount();

  const std::filesystem::path& OutputDir() const { return output_dir_; }

 private:
  std::vector<std::string> Environment() const;
  std::string display_;
  std::filesystem::path output_dir_;
  int runs_ = 0;
};

// Real input through the XTest extension, by xdotool.
void Xdotool(const std::string& display, const std::vector<std::string>& args);
void ClickAt(const std::string& display, int x, int y);
void Keys(const std::string& display, const std::vector<std::string>& keys);

}  // namespace wine_test
