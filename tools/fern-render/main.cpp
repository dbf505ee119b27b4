// fern-render: one press of the button, or an entry of an IFS definition file, drawn into a PNG
// file instead of onto the screen.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/output_file.hpp"
#include "base/shown_text.hpp"
#include "base/signals.hpp"
#include "base/standard_streams.hpp"
#include "base/tick_count.hpp"
#include "ifs/catalogue.hpp"
#include "ifs/definition_file.hpp"
#include "ifs/definition_file_reader.hpp"
#include "ifs/entry.hpp"
#include "ifs/error.hpp"
#include "ifs/palette_choice.hpp"
#include "ifs/palette_collection.hpp"
#include "render/command_line.hpp"
#include "render/drawing.hpp"
#include "render/options.hpp"
#include "render/picture_rows.hpp"
#include "render/pixel_rows.hpp"
#include "render/plan_of_options.hpp"
#include "render/png_writer.hpp"
#include "render/surprises.hpp"
#include "tools/fern-render/progress.hpp"

namespace fern_render {
namespace {

using render::ListEntries;
using render::ParseResult;
using render::RenderOptions;
using render::ShowHelp;
using render::ShowVersion;
using render::UsageError;

constexpr char kProgram[] = "fern-render";
constexpr std::string_view kVersionText = "fern-render " FERN_VERSION
                                          "\n"
                                          "Copyright (C) 2026 The Fern developers\n"
                                          "License: MIT <https://opensource.org/license/mit>\n";

int Fail(const std::string& sentence, int status = 1) {
  std::fprintf(stderr, "%s: %s\n", kProgram, sentence.c_str());
  return status;
}

// A wrong command line, and where to learn the right one, as GNU programs say it.
int FailUsage(const std::string& sentence) {
  Fail(sentence);
  std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
  return 2;
}

// Prints to standard output; a failed write is a failed run.
int Show(std::string_view text) {
  const std::string error = base::Print(stdout, text);
  return error.empty() ? 0 : Fail("cannot write standard output: " + error + ".");
}

// How messages name the output.
std::string OutputName(const std::string& target, const base::OutputFile& output) {
  for (const auto& [fd, name] :
       {std::pair{STDOUT_FILENO, "standard output"}, std::pair{STDERR_FILENO, "standard error"}}) {
    if (output.standard_descriptor() == fd || base::NamesStandardDescriptor(target, fd) ||
        (fd == STDOUT_FILENO && target == "-")) {
      return name;
    }
  }
  return base::Quoted(target);
}

// The settings that make the same picture again, the program that made it, and the entry's own
// text, which saved to a file draws it again.
std::vector<render::PngText> Texts(const RenderOptions& options, std::uint32_t seed,
                                   const ifs::Entry* entry,
                                   const std::optional<render::PaletteOfOptions>& palette) {
  const render::PictureIdentity identity{
      .seed = seed,
      .entry_name = entry != nullptr ? std::string_view(entry->name) : std::string_view(),
      .palette = palette ? std::string_view(palette->option_text) : std::string_view(),
      .palette_name = palette ? std::string_view(palette->name) : std::string_view()};
  std::vector<render::PngText> texts = {{"Comment", render::CommandLine(options, identity)},
                                        {"Software", "fern-render " FERN_VERSION}};
  if (entry != nullptr) texts.push_back({"Source", entry->source});
  return texts;
}

// A picture drawn as asked that would surprise: told on standard error, the run going on.
void Tell(const std::vector<std::string>& surprises) {
  for (const std::string& surprise : surprises) {
    std::fprintf(stderr, "%s: %s\n", kProgram, surprise.c_str());
  }
}

// The entries of a definition file; ifs::Error when it cannot be read or is malformed.
std::vector<ifs::Entry> ReadEntries(const std::string& path) {
  return ifs::ParseDefinitionFile(ifs::ReadDefinitionFile(path), ifs::DefinitionFileName(path));
}

int List(const ListEntries& list) {
  return Show(ifs::ListEntries(ReadEntries(list.ifs)));
}

int ListPalettes() {
  return Show(ifs::ListPalettes(
      ifs::ReadPaletteCollection(ifs::PaletteEnvironment::OfProcess()).gradients));
}

int Render(const RenderOptions& options) {
  const Progress::Clock::time_point start = Progress::Clock::now();
  // The entry and the palette first: a wrong file is told before any file is made.
  std::vector<ifs::Entry> entries;
  const ifs::Entry* entry = nullptr;
  if (options.ifs) {
    entries = ReadEntries(*options.ifs);
    entry = &ifs::SelectEntry(entries, options.name, ifs::DefinitionFileName(*options.ifs));
  }
  const std::optional<render::PaletteOfOptions> palette =
      render::ChoosePaletteOf(options, ifs::PaletteEnvironment::OfProcess());
  render::Plan plan = render::PlanOf(
      options, entry, 0,
      palette ? std::optional(palette->colors) : std::optional<std::array<ifs::Rgb, 256>>());
  base::OutputFile output(options.output, {.temporary_prefix = ".fern-render-"});
  const std::string name = OutputName(options.output, output);
  if (!output.ok()) return Fail("cannot write " + name + ": " + output.Reason() + ".");
  // A picture's bytes would only garble a terminal.
  if (isatty(output.fd()) == 1) {
    output.Discard();
    return FailUsage(name == "standard output"
                         ? "standard output is a terminal; use --output FILE or a pipe."
                         : name + " is a terminal; use --output FILE or a pipe.");
  }

  const std::uint32_t seed = options.seed.value_or(base::MillisecondTickCount());
  const bool to_stdout = output.standard_descriptor() == STDOUT_FILENO;
  std::FILE* notes = to_stdout ? stderr : stdout;
  // With standard output closed, the seed line goes nowhere: the picture still holds it.
  if (!base::WasClosedAtStart(fileno(notes))) {
    const std::string seed_error = base::Print(notes, "seed " + std::to_string(seed) + "\n");
    if (!seed_error.empty()) {
      return Fail(std::string("cannot write the seed to ") +
                  (to_stdout ? "standard error" : "standard output") + ": " + seed_error + ".");
    }
  }

  plan.chains.seed = seed;
  Tell(render::SurprisesOfPlan(plan));
  if (plan.InView() && !plan.view) {
    // A fitted view holds every point: the attractor's hull from the maps, or where that cannot
    // be had, the same chains measured first.
    plan.extent = render::HullExtent(plan);
    if (!plan.extent) {
      Progress measuring("measuring", "points", options.points, start);
      plan.extent = render::MeasureExtent(plan, [&](std::uint64_t n) { measuring.Update(n); });
      measuring.Finish(options.points);
    }
  }
  render::Drawing drawing(plan);
  Progress drawn("drawing", "points", options.points, start);
  drawing.DrawTo(plan.chains.points, [&](std::uint64_t n) { drawn.Update(n); });
  drawn.Finish(options.points);
  Tell(render::SurprisesOfPicture(plan, drawing));

  const std::unique_ptr<render::PixelRows> rows =
      render::RowsOf(drawing.GetPicture(), plan.shading);
  Progress writing("writing", "rows", static_cast<std::uint64_t>(options.height), start);
  const std::string write_error =
      render::WritePng(output.fd(), *rows, Texts(options, seed, entry, palette),
                       [&](std::uint64_t rows) { writing.Update(rows); });
  writing.Finish(static_cast<std::uint64_t>(options.height));
  if (!write_error.empty()) return Fail("cannot write " + name + ": " + write_error + ".");
  if (!output.Commit()) return Fail("cannot write " + name + ": " + output.Reason() + ".");
  return 0;
}

int Run(const std::vector<std::string_view>& args) {
  const ParseResult parsed = render::ParseOptions(args);
  if (const auto* error = std::get_if<UsageError>(&parsed)) return FailUsage(error->message);
  if (std::holds_alternative<ShowHelp>(parsed)) return Show(render::HelpText());
  if (std::holds_alternative<ShowVersion>(parsed)) return Show(kVersionText);
  if (std::holds_alternative<render::ListPalettes>(parsed)) {
    try {
      return ListPalettes();
    } catch (const ifs::ReadError& error) {
      return Fail(std::string(error.what()) + ".");
    } catch (const ifs::Error& error) {
      return Fail(std::string(error.what()) + ".", 2);
    }
  }
  const auto* list = std::get_if<ListEntries>(&parsed);
  const std::string& file =
      list != nullptr ? list->ifs : std::get<RenderOptions>(parsed).ifs.value_or("");
  try {
    if (list != nullptr) return List(*list);
    const auto& options = std::get<RenderOptions>(parsed);
    try {
      return Render(options);
    } catch (const std::bad_alloc&) {
      // Everything the render had begun is gone by now, its temporary file with it.
      return Fail("not enough memory for a picture of " + std::to_string(options.width) + " x " +
                  std::to_string(options.height) + " pixels.");
    }
  } catch (const ifs::ReadError& error) {
    return Fail(std::string(error.what()) + ".");
  } catch (const ifs::Error& error) {
    return Fail(std::string(error.what()) + ".", 2);
  } catch (const std::bad_alloc&) {
    return Fail("not enough memory to read the definition file " +
                base::Quoted(ifs::DefinitionFileName(file)) + ".");
  }
}

}  // namespace
}  // namespace fern_render

int main(int argc, char** argv) {
  using namespace fern_render;
  base::OpenNullOnClosedStandardDescriptors(kProgram);
  base::HandleEndingSignals(kProgram);
  try {
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    return Run(args);
  } catch (const std::bad_alloc&) {
    return Fail("not enough memory.");
  } catch (const std::exception& error) {
    return Fail("stopped by an internal error: " + base::EscapeControls(error.what()) + ".");
  }
}
