// fern-explorer: the program's fern, or any entry of an IFS definition file, in a window to
// explore live on every processor, and saved exactly as fern-render draws it.

#include <FL/Fl.H>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/shown_text.hpp"
#include "base/standard_streams.hpp"
#include "base/tick_count.hpp"
#include "explorer/exploration.hpp"
#include "explorer/explorer_window.hpp"
#include "ifs/error.hpp"
#include "ifs/palette_choice.hpp"
#include "render/options.hpp"
#include "render/threads.hpp"

namespace {

// The name that opens each message this file writes to standard error.
constexpr char kProgram[] = "fern-explorer";
constexpr std::string_view kVersionText = "fern-explorer " FERN_VERSION
                                          "\n"
                                          "Copyright (C) 2026 The Fern developers\n"
                                          "License: MIT <https://opensource.org/license/mit>\n";

// Chains a processor, where --chains leaves the choice to the explorer: enough groups for every
// processor to find one waiting.
constexpr std::uint32_t kChainsPerProcessor = 8;

// Tells whether the person spelled an option out, by reading the raw arguments up to a lone "--".
// For "--chains" both "--chains" and "--chains=4" match, but a longer word such as "--chainsaw"
// does not, because the character after the name has to be "=".
bool Given(const std::vector<std::string_view>& args, std::string_view option) {
  for (const std::string_view arg : args) {
    if (arg == "--") return false;
    if (arg == option ||
        (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '=')) {
      return true;
    }
  }
  return false;
}

// Gives the exit status: 2 for arguments that do not parse, 0 or 1 for help and version depending
// on whether the text could be written, else what the event loop returns.
int Run(const std::vector<std::string_view>& args) {
  const render::ParseResult parsed = render::ParseOptions(args, render::Front::kExplorer);
  if (const auto* error = std::get_if<render::UsageError>(&parsed)) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                 error->message.c_str(), kProgram);
    return 2;
  }
  if (std::holds_alternative<render::ShowHelp>(parsed) ||
      std::holds_alternative<render::ShowVersion>(parsed)) {
    const std::string text = std::holds_alternative<render::ShowHelp>(parsed)
                                 ? render::HelpText(render::Front::kExplorer)
                                 : std::string(kVersionText);
    const std::string error = base::Print(stdout, text);
    if (error.empty()) return 0;
    std::fprintf(stderr, "%s: cannot write standard output: %s.\n", kProgram, error.c_str());
    return 1;
  }
  render::RenderOptions options = std::get<render::RenderOptions>(parsed);
  // A count from the command line stands as it is. Otherwise 16 processors ask for 8 * 16 = 128
  // chains, cut to kMaxChains if that is lower.
  if (!Given(args, "--chains")) {
    options.chains =
        std::min(render::kMaxChains, kChainsPerProcessor * render::ProcessorsAvailable());
  }
  // Settled once, so that the fallback below starts from the same seed as the first attempt.
  const std::uint32_t seed = options.seed.value_or(base::MillisecondTickCount());
  const ifs::PaletteEnvironment palettes = ifs::PaletteEnvironment::OfProcess();
  const bool points_given = Given(args, "--points");
  std::string problem;
  std::optional<explorer::Exploration> exploration;
  try {
    exploration.emplace(options, points_given, seed, palettes);
  } catch (const ifs::Error& error) {
    // The window opens all the same, on the program's fern, and says what went wrong.
    problem = std::string(error.what()) + ".";
    std::fprintf(stderr, "%s: %s\n", kProgram, problem.c_str());
    // Options not reset here carry over to the fallback, the chain count among them. If this
    // second construction throws, the exception leaves Run.
    render::RenderOptions fern = options;
    fern.ifs.reset();
    fern.name.reset();
    fern.rotate.reset();
    fern.perspective.reset();
    fern.palette.reset();
    fern.color_by_map = render::MapColoring::kNone;
    exploration.emplace(fern, points_given, seed, palettes);
  }
  Fl::lock();  // lets the drawing's thread wake the window's
  // FLTK wants the visual chosen before the first window is shown.
  Fl::visual(FL_RGB);
  explorer::ExplorerWindow window(std::move(*exploration), palettes);
  window.Start(problem);
  // Returns once no window is shown any more; the window is destroyed after that, on leaving Run.
  return Fl::run();
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before all other work, since a file opened later could otherwise be given the number of
  // a closed standard descriptor.
  base::OpenNullOnClosedStandardDescriptors(kProgram);
  try {
    // Skips the program's name; with argc 0 both ends are argv and the list is empty. The views
    // point into argv, which outlives them.
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    return Run(args);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: not enough memory.\n", kProgram);
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: stopped by an internal error: %s.\n", kProgram,
                 base::EscapeControls(error.what()).c_str());
    return 1;
  }
}
