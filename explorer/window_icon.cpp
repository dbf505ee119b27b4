/*
 * Draws the icon from its definition text into RGBA bytes. The text is parsed into entries, the
 * first entry and fixed options become a setup, one Drawing runs all the plan's points, and the
 * shaded rows are read out.
 */
#include "explorer/window_icon.hpp"

#include "explorer/drawing_setup.hpp"
#include "ifs/definition_file.hpp"
#include "render/drawing.hpp"
#include "render/picture_rows.hpp"

namespace explorer {

std::vector<std::uint8_t> IconPixels(std::uint32_t size) {
  auto entries = std::make_shared<const std::vector<ifs::Entry>>(
      ifs::ParseDefinitionFile(kIconDefinition, "icon.ifs"));
  // The options with which dist/CMakeLists.txt has fern-render draw it.
  render::RenderOptions options;
  options.ifs = "icon.ifs";
  options.style = render::Style::kDensity;
  options.color_by_map = render::MapColoring::kFixed;
  options.transparent = true;
  options.width = static_cast<std::int32_t>(size);
  options.height = static_cast<std::int32_t>(size);
  // A hundred points per pixel, 6,553,600 at size 256; widened before multiplying, as 32 bits
  // would wrap from size 6554 on.
  options.points = std::uint64_t{size} * size * 100;
  options.seed = 1;
  const std::shared_ptr<const DrawingSetup> setup =
      MakeSetup(entries, &entries->front(), options, std::nullopt, 1);
  render::Drawing drawing(setup->plan);
  drawing.DrawTo(setup->plan.chains.points);
  const std::unique_ptr<render::PixelRows> rows =
      render::RowsOf(drawing.GetPicture(), setup->plan.shading);
  std::vector<std::uint8_t> pixels(std::size_t{size} * size * 4);
  for (std::uint32_t y = 0; y < size; ++y) {
    // Rows lie end to end without padding: at size 32, row 1 starts at byte 128.
    rows->ReadPixels(static_cast<std::int32_t>(y), 0, static_cast<std::int32_t>(size),
                     pixels.data() + std::size_t{y} * size * 4);
  }
  return pixels;
}

}  // namespace explorer
