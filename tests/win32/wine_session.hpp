#pragma once
// What is Wine's own in the tests under Wine: a private Wine prefix, programs started in it on a
// virtual screen, the tick count Windows programs see, and input paced for Wine's window menu.
// The screen, the processes, the pictures and the windows come from the X harness.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/x_harness/x_session.hpp"

namespace wine_test {

using namespace std::chrono_literals;
using harness::Process;
using x_harness::Capture;
using x_harness::ClientArea;
using x_harness::FindMappedWindow;
using x_harness::FindShownWindow;
using x_harness::Picture;
using x_harness::Rect;
using x_harness::VirtualDisplay;
using x_harness::WaitForChange;
using x_harness::WaitForStill;
using x_harness::Xdotool;

// The private Wine prefix of one test run, in the build tree, kept between the tests of a run,
// and the programs started in it on a given screen.
class Wine {
 public:
  explicit Wine(const VirtualDisplay& screen);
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

 private:
  // Runs a program of Wine's own (wineboot, wineserver) in the prefix to its end or `timeout`.
  harness::Finished RunTool(const std::string& tool, const std::vector<std::string>& args,
                            std::chrono::milliseconds timeout);
  // The command line and environment of a program in the prefix, on the screen.
  harness::Launch InPrefix(const std::string& program, const std::vector<std::string>& args) const;
  std::string display_;
};

// A click at a place of the screen, the pointer moved there first and given time to arrive.
void ClickAt(const std::string& display, int x, int y);
// Keys one by one, each given time to take effect (Wine's window menu opens asynchronously).
void Keys(const std::string& display, const std::vector<std::string>& keys);

}  // namespace wine_test
