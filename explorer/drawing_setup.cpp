#include "explorer/drawing_setup.hpp"

#include <algorithm>

#include "explorer/view_rules.hpp"
#include "render/command_line.hpp"
#include "render/drawing.hpp"

namespace explorer {

std::string DrawingSetup::CommandLine(std::uint64_t points) const {
  render::RenderOptions drawn = options;
  drawn.points = points;
  const render::PictureIdentity identity{
      .seed = seed,
      .entry_name = entry != nullptr ? std::string_view(entry->name) : std::string_view(),
      .palette = palette ? std::string_view(palette->option_text) : std::string_view(),
      .palette_name = palette ? std::string_view(palette->name) : std::string_view()};
  return render::CommandLine(drawn, identity);
}

std::vector<render::PngText> DrawingSetup::Texts(std::uint64_t points) const {
  // The same texts as fern-render's, its name included: the bytes are the same either way.
  std::vector<render::PngText> texts = {{"Comment", CommandLine(points)},
                                        {"Software", "fern-render " FERN_VERSION}};
  if (entry != nullptr) texts.push_back({"Source", entry->source});
  return texts;
}

std::shared_ptr<const DrawingSetup> MakeSetup(
    std::shared_ptr<const std::vector<ifs::Entry>> entries, const ifs::Entry* entry,
    const render::RenderOptions& options, const std::optional<render::PaletteOfOptions>& palette,
    std::uint32_t seed) {
  auto setup = std::make_shared<DrawingSetup>();
  setup->entries = std::move(entries);
  setup->entry = entry;
  setup->options = options;
  setup->palette = palette;
  setup->seed = seed;
  setup->plan = render::PlanOf(
      options, entry, seed,
      palette ? std::optional(palette->colors) : std::optional<std::array<ifs::Rgb, 256>>());
  render::Plan& plan = setup->plan;
  if (plan.InView() && !plan.view) {
    // As fern-render fits a view: the attractor's hull from the maps.
    plan.extent = render::HullExtent(plan);
    if (!plan.extent) {
      // Measuring on every point would hold up the first picture by a whole drawing, and fit
      // each picture along the way differently from fern-render's of its points: the view is
      // measured once and then kept as a view of its own.
      render::Plan measured = plan;
      measured.chains.points = std::min(plan.chains.points, kMostMeasuredPoints);
      plan.extent = render::MeasureExtent(measured);
      const ifs::Region region = ShownRegion(plan);
      plan.extent.reset();
      plan.view = region;
      plan.fit = false;
      setup->options.view = region;
      setup->options.fit = false;
    }
  }
  return setup;
}

}  // namespace explorer
