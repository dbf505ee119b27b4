// fern-render: one press of the button, or an entry of an IFS definition file, drawn into a PNG
// file instead of onto the screen.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/tick_count.hpp"
#include "ifs/catalogue.hpp"
#include "ifs/definition_file.hpp"
#include "ifs/definition_file_reader.hpp"
#include "ifs/entry.hpp"
#include "ifs/error.hpp"
#include "tools/fern-render/command_line.hpp"
#include "tools/fern-render/options.hpp"
#include "tools/fern-render/output_file.hpp"
#include "tools/fern-render/picture.hpp"
#include "tools/fern-render/picture_rows.hpp"
#include "tools/fern-render/pixel_rows.hpp"
#include "tools/fern-render/png_writer.hpp"
#include "tools/fern-render/progress.hpp"
#include "tools/fern-render/signals.hpp"
#include "tools/fern-render/standard_streams.hpp"

namespace fern_render {
namespace {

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

// The settings that make the same picture again, the program that made it, and the entry's own
// text, which saved to a file draws it again.
std::vector<PngText> Texts(const RenderOptions& options, std::uint32_t seed,
                           const ifs::Entry* entry) {
  std::vector<PngText> texts = {
      {"Comment", CommandLine(options, seed, entry != nullptr ? entry->name : "")},
      {"Software", "fern-render " FERN_VERSION}};
  if (entry != nullptr) texts.push_back({"Source", entry->source});
  return texts;
}

// The entries of a definition file; ifs::Error when it cannot be read or is malformed.
std::vector<ifs::Entry> ReadEntries(const std::string& path) {
  return ifs::ParseDefinitionFile(ifs::ReadDefinitionFile(path), path);
}

int List(const ListEntries& list) {
  return Show(ifs::ListEntries(ReadEntries(list.ifs)));
}

int Render(const RenderOptions& options, bool stdout_was_closed) {
  const Progress::Clock::time_point start = Progress::Clock::now();
  // The entry first: a wrong definition file is told before any file is made.
  std::vector<ifs::Entry> entries;
  const ifs::Entry* entry = nullptr;
  if (options.ifs) {
    entries = ReadEntries(*options.ifs);
    entry = &ifs::SelectEntry(entries, options.name, *options.ifs);
  }
  if (options.output == "-" && stdout_was_closed) {
    return Fail("cannot write standard output: it is closed.");
  }
  OutputFile output(options.output);
  if (output.fd() < 0) return Fail(output.error());
  const bool to_stdout = output.is_standard_output();

  const std::uint32_t seed = options.seed.value_or(base::MillisecondTickCount());
  std::FILE* notes = to_stdout ? stderr : stdout;
  const std::string seed_error = Print(notes, "seed " + std::to_string(seed) + "\n");
  if (!seed_error.empty()) {
    return Fail(std::string("cannot write the seed to ") +
                (to_stdout ? "standard error" : "standard output") + ": " + seed_error + ".");
  }

  const Picture picture = DrawPicture(options, entry, seed, start);
  const std::unique_ptr<PixelRows> rows = RowsOf(picture, options);
  Progress progress("writing", "rows", static_cast<std::uint64_t>(options.height), start);
  const std::string write_error = WritePng(output.fd(), *rows, Texts(options, seed, entry),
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
  try {
    if (const auto* list = std::get_if<ListEntries>(&parsed)) return List(*list);
    const auto& options = std::get<RenderOptions>(parsed);
    HandleSignals();
    try {
      return Render(options, stdout_was_closed);
    } catch (const std::bad_alloc&) {
      // Everything the render had begun is gone by now, its temporary file with it.
      return Fail("not enough memory for a picture of " + std::to_string(options.width) + " x " +
                  std::to_string(options.height) + " pixels.");
    }
  } catch (const ifs::ReadError& error) {
    return Fail(std::string(error.what()) + ".");
  } catch (const ifs::Error& error) {
    Fail(std::string(error.what()) + ".");
    return 2;
  }
}
