/*
 * Settles what a render draws before the drawing starts. ChoosePaletteOf finds the palette and the
 * text that names it again; its colours then go to PlanOf, together with the entry and the seed,
 * to fill the plan. Both leave the palette out unless the style is density.
 */
#include "render/plan_of_options.hpp"

#include "ifs/error.hpp"
#include "render/threads.hpp"

namespace render {

std::optional<PaletteOfOptions> ChoosePaletteOf(const RenderOptions& options,
                                                const ifs::PaletteEnvironment& environment) {
  // A points picture has no palette even when one is named, and the lookup is not made.
  if (!options.palette || options.style != Style::kDensity) return std::nullopt;
  const ifs::ChosenPalette chosen = ifs::ChoosePalette(*options.palette, environment);
  // A variable that is set but empty counts as unset, and the installed path is the collection.
  const bool named = environment.collection_variable && !environment.collection_variable->empty();
  const std::string collection =
      named ? *environment.collection_variable : environment.installed_path.string();
  const std::string number = std::to_string(chosen.gradient.number);
  // Palette 12 of the collection is written "12", and of another file f, "f:12". Sources are
  // compared as text.
  return PaletteOfOptions{chosen.gradient.colors,
                          chosen.source == collection ? number : chosen.source + ":" + number,
                          chosen.gradient.name};
}

Plan PlanOf(const RenderOptions& options, const ifs::Entry* entry, std::uint32_t seed,
            const std::optional<std::array<ifs::Rgb, 256>>& palette) {
  std::optional<ifs::Projection> projection;
  // Either option alone makes a projection: a missing turn is 0 degrees about each axis, a missing
  // perspective is passed on as none.
  if (options.rotate || options.perspective) {
    if (entry == nullptr || entry->dimensions != ifs::Dimensions::k3D) {
      // With both options given, the message names --rotate.
      throw ifs::Error(std::string(options.rotate ? "--rotate" : "--perspective") +
                       " is only for a 3D entry, and '" + (entry ? entry->name : "fern") +
                       "' is 2D");
    }
    const Rotation turn = options.rotate.value_or(Rotation{0, 0, 0});
    projection.emplace(turn.x, turn.y, turn.z, options.perspective);
  }
  // Designated initialisers must keep the order in which Plan declares its members.
  return {
      .entry = entry,
      .style = options.style,
      .width = static_cast<std::uint32_t>(options.width),
      .height = static_cast<std::uint32_t>(options.height),
      .supersample = options.supersample,
      .view = options.view,
      .fit = options.fit,
      .extent = std::nullopt,
      .projection = projection,
      .chains = {seed, options.points, options.chains},
      .threads = options.threads.value_or(ProcessorsAvailable()),
      .coloring = options.style == Style::kDensity ? options.color_by_map : MapColoring::kNone,
      .shading = {.color = options.color,
                  .background = options.background,
                  .transparent = options.transparent,
                  .depth = options.depth,
                  .gamma = options.gamma,
                  .exposure = options.exposure,
                  .palette = options.style == Style::kDensity ? palette : std::nullopt},
  };
}

}  // namespace render
