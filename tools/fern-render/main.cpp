// fern-render: one press of the button, drawn into a PNG file instead of onto the screen.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fern/fern_drawing.hpp"
#include "platform/tick_count.hpp"
#include "tools/fern-render/indexed_canvas.hpp"
#include "tools/fern-render/interruption.hpp"
#include "tools/fern-render/options.hpp"
#include "tools/fern-render/output_file.hpp"
#include "tools/fern-render/png_writer.hpp"
#include "tools/fern-render/progress.hpp"

namespace fern_render {
namespace {

// Small enough to notice a signal or update the progress line promptly, large enough to cost
// nothing next to the drawing.
constexpr std::uint64_t kPointsPerPiece = std::uint64_t{1} << 20;

int Fail(const std::string& sentence, int status) {
  std::fprintf(stderr, "fern-render: %s\n", sentence.c_str());
  return status;
}

[[noreturn]] void Stop(OutputFile& output) {
  output.Discard();
  DieOfSignal(StopSignal());
}

int Render(const RenderOptions& options) {
  const Progress::Clock::time_point start = Progress::Clock::now();
  CatchStopSignals();
  OutputFile output(options.output);
  if (output.file() == nullptr) return Fail(output.error(), 1);

  const std::uint32_t seed = options.seed.value_or(platform::MillisecondTickCount());
  std::printf("seed %lu\n", static_cast<unsigned long>(seed));
  std::fflush(stdout);

  std::optional<IndexedCanvas> canvas;
  try {
    canvas.emplace(options.width, options.height);
  } catch (const std::bad_alloc&) {
    return Fail("not enough memory for a picture of " + std::to_string(options.width) + " x " +
                    std::to_string(options.height) + " pixels.",
                1);
  }

  fern::ClearPaintBox(*canvas, options.width, options.height);
  fern::FernDrawing drawing(options.width, options.height, seed);
  Progress drawing_progress("drawing", "points", options.points, start);
  std::uint64_t done = 0;
  while (done < options.points && StopSignal() == 0) {
    const std::uint64_t piece = std::min(kPointsPerPiece, options.points - done);
    drawing.Plot(*canvas, piece);
    done += piece;
    drawing_progress.Update(done);
  }
  drawing_progress.Finish(done);
  if (StopSignal() != 0) Stop(output);

  const std::string settings =
      "fern-render --seed " + std::to_string(seed) + " --width " + std::to_string(options.width) +
      " --height " + std::to_string(options.height) + " --points " + std::to_string(options.points);
  const std::vector<PngText> texts = {{"Comment", settings},
                                      {"Software", "fern-render " FERN_VERSION}};
  Progress writing_progress("writing", "rows", static_cast<std::uint64_t>(options.height), start);
  std::uint64_t rows_written = 0;
  const std::string png_error = WritePng(output.file(), *canvas, texts, [&](std::int32_t rows) {
    rows_written = static_cast<std::uint64_t>(rows);
    writing_progress.Update(rows_written);
    return StopSignal() == 0;
  });
  if (png_error.empty()) rows_written = static_cast<std::uint64_t>(options.height);
  writing_progress.Finish(rows_written);
  if (StopSignal() != 0) Stop(output);
  if (!png_error.empty()) {
    output.Discard();
    return Fail("cannot write " + Quoted(options.output) + ": " + png_error, 1);
  }
  if (!output.Commit()) return Fail(output.error(), 1);
  return 0;
}

}  // namespace
}  // namespace fern_render

int main(int argc, char** argv) {
  using namespace fern_render;
  const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
  const ParseResult parsed = ParseOptions(args);
  if (const auto* error = std::get_if<UsageError>(&parsed)) return Fail(error->message, 2);
  if (std::holds_alternative<ShowHelp>(parsed)) {
    std::fputs(HelpText().data(), stdout);
    return 0;
  }
  if (std::holds_alternative<ShowVersion>(parsed)) {
    std::puts("fern-render " FERN_VERSION);
    return 0;
  }
  return Render(std::get<RenderOptions>(parsed));
}
