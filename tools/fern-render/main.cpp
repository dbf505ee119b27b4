// fern-render: one press of the button, drawn into a PNG file instead of onto the screen.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fern/fern_drawing.hpp"
#include "platform/tick_count.hpp"
#include "tools/fern-render/indexed_canvas.hpp"
#include "tools/fern-render/options.hpp"
#include "tools/fern-render/output_file.hpp"
#include "tools/fern-render/png_writer.hpp"
#include "tools/fern-render/progress.hpp"
#include "tools/fern-render/signals.hpp"
#include "tools/fern-render/standard_streams.hpp"

namespace fern_render {
namespace {

// Small enough to update the progress line promptly, large enough to cost nothing next to the
// drawing.
constexpr std::uint64_t kPointsPerPiece = std::uint64_t{1} << 20;

constexpr std::string_view kVersionText = "fern-render " FERN_VERSION
                                          "\n"
                                          "License: MIT <https://opensource.org/license/mit>\n";

int Fail(const std::string& sentence) {
  std::fprintf(stderr, "fern-render: %s\n", sentence.c_str());
  return 1;
}

// Prints to standard output; a failed write is a failed run.
int Show(std::string_view text) {
  const std::string error = Print(stdout, text);
  return error.empty() ? 0 : Fail("cannot write standard output: " + error + ".");
}

void Draw(IndexedCanvas& canvas, const RenderOptions& options, std::uint32_t seed,
          Progress::Clock::time_point start) {
  fern::ClearPaintBox(canvas, options.width, options.height);
  fern::FernDrawing drawing(options.width, options.height, seed);
  Progress progress("drawing", "points", options.points, start);
  for (std::uint64_t done = 0; done < options.points;) {
    const std::uint64_t piece = std::min(kPointsPerPiece, options.points - done);
    drawing.Plot(canvas, piece);
    done += piece;
    progress.Update(done);
  }
  progress.Finish(options.points);
}

// The settings that make the same picture again, and the program that made it.
std::vector<PngText> Settings(const RenderOptions& options, std::uint32_t seed) {
  return {{"Comment", "fern-render --seed " + std::to_string(seed) + " --width " +
                          std::to_string(options.width) + " --height " +
                          std::to_string(options.height) + " --points " +
                          std::to_string(options.points)},
          {"Software", "fern-render " FERN_VERSION}};
}

int Render(const RenderOptions& options, bool stdout_was_closed) {
  const Progress::Clock::time_point start = Progress::Clock::now();
  if (options.output == "-" && stdout_was_closed) {
    return Fail("cannot write standard output: it is closed.");
  }
  OutputFile output(options.output);
  if (output.fd() < 0) return Fail(output.error());
  const bool to_stdout = output.is_standard_output();

  const std::uint32_t seed = options.seed.value_or(platform::MillisecondTickCount());
  std::FILE* notes = to_stdout ? stderr : stdout;
  const std::string seed_error = Print(notes, "seed " + std::to_string(seed) + "\n");
  if (!seed_error.empty()) {
    return Fail(std::string("cannot write the seed to ") +
                (to_stdout ? "standard error" : "standard output") + ": " + seed_error + ".");
  }

  IndexedCanvas canvas(options.width, options.height);
  Draw(canvas, options, seed, start);

  Progress progress("writing", "rows", static_cast<std::uint64_t>(options.height), start);
  const std::string write_error =
      WritePng(output.fd(), IndexedCanvasRows(canvas), Settings(options, seed),
               [&](std::uint64_t rows) { progress.Update(rows); });
  progress.Finish(static_cast<std::uint64_t>(options.height));
  if (!write_error.empty()) return Fail(output.CannotWrite(write_error));
  if (!output.Commit()) return Fail(output.error());
  return 0;
}

}  // namespace
}  // namespace fern_render

int main(int argc, char** argv) {
  using namespace fern_render;
  const bool stdout_was_closed = OpenNullOnClosedStandardDescriptors();
  const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
  const ParseResult parsed = ParseOptions(args);
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    Fail(error->message);
    return 2;
  }
  if (std::holds_alternative<ShowHelp>(parsed)) return Show(HelpText());
  if (std::holds_alternative<ShowVersion>(parsed)) return Show(kVersionText);
  const auto& options = std::get<RenderOptions>(parsed);
  HandleSignals();
  try {
    return Render(options, stdout_was_closed);
  } catch (const std::bad_alloc&) {
    // Everything the render had begun is gone by now, its temporary file with it.
    return Fail("not enough memory for a picture of " + std::to_string(options.width) + " x " +
                std::to_string(options.height) + " pixels.");
  }
}
