#pragma once
// What fern-render draws for a command line, drawn here in the process as it would: the line read
// back by the option table, the plan made and fitted as fern-render does it, the picture shaded
// into the bytes of its rows.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ifs/catalogue.hpp"
#include "ifs/definition_file.hpp"
#include "ifs/definition_file_reader.hpp"
#include "render/drawing.hpp"
#include "render/options.hpp"
#include "render/picture_rows.hpp"
#include "render/plan_of_options.hpp"
#include "tests/render/shell_words.hpp"

namespace explorer_test {

inline std::vector<std::uint8_t> BytesOf(const render::Drawing& drawing, const render::Plan& plan) {
  const std::unique_ptr<render::PixelRows> rows =
      render::RowsOf(drawing.GetPicture(), plan.shading);
  const std::size_t row_bytes = static_cast<std::size_t>(rows->Width()) * rows->PixelBytes();
  std::vector<std::uint8_t> bytes(row_bytes * static_cast<std::size_t>(rows->Height()));
  for (std::int32_t y = 0; y < rows->Height(); ++y) {
    rows->ReadPixels(y, 0, rows->Width(), bytes.data() + row_bytes * static_cast<std::size_t>(y));
  }
  return bytes;
}

// The options of a picture's command line; throws when it is not one fern-render takes.
inline render::RenderOptions OptionsOf(const std::string& command_line) {
  std::vector<std::string> words = ShellWords(command_line);
  if (words.empty() || words.front() != "fern-render")
    throw std::runtime_error("no fern-render line");
  words.erase(words.begin());
  words.push_back("--output=unused.png");
  const std::vector<std::string_view> args(words.begin(), words.end());
  const render::ParseResult parsed = render::ParseOptions(args);
  if (const auto* error = std::get_if<render::UsageError>(&parsed)) {
    throw std::runtime_error(error->message);
  }
  return std::get<render::RenderOptions>(parsed);
}

// The pixels fern-render writes for `command_line`, with the palettes of `palettes`.
inline std::vector<std::uint8_t> Redrawn(const std::string& command_line,
                                         const ifs::PaletteEnvironment& palettes) {
  const render::RenderOptions options = OptionsOf(command_line);
  std::vector<ifs::Entry> entries;
  const ifs::Entry* entry = nullptr;
  if (options.ifs) {
    entries = ifs::ParseDefinitionFile(ifs::ReadDefinitionFile(*options.ifs), *options.ifs);
    entry = &ifs::SelectEntry(entries, options.name, *options.ifs);
  }
  const auto palette = render::ChoosePaletteOf(options, palettes);
  render::Plan plan = render::PlanOf(options, entry, *options.seed,
                                     palette ? std::optional(palette->colors) : std::nullopt);
  if (plan.InView() && !plan.view) {
    plan.extent = render::HullExtent(plan);
    if (!plan.extent) plan.extent = render::MeasureExtent(plan);
  }
  render::Drawing drawing(plan);
  drawing.DrawTo(plan.chains.points);
  return BytesOf(drawing, plan);
}

}  // namespace explorer_test
