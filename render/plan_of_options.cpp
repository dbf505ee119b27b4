#include "render/plan_of_options.hpp"

#include "render/threads.hpp"

namespace render {

render::Plan PlanOf(const RenderOptions& options, const ifs::Entry* entry, std::uint32_t seed) {
  return {
      .entry = entry,
      .style = options.style,
      .width = static_cast<std::uint32_t>(options.width),
      .height = static_cast<std::uint32_t>(options.height),
      .supersample = options.supersample,
      .view = options.view,
      .extent = std::nullopt,
      .chains = {seed, options.points, options.chains},
      .threads = options.threads.value_or(render::ProcessorsAvailable()),
      .color_by_map = options.color_by_map,
      .shading = {options.color, options.background, options.transparent, options.depth,
                  options.gamma},
  };
}

}  // namespace render
