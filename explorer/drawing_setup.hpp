#pragma once
// What one drawing of the explorer draws, fixed when it starts: fern-render's options for it
// (the budget as its points), the plan made from them with the fitted view found as fern-render
// finds it, and the picture's command line and texts for any number of points drawn.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ifs/entry.hpp"
#include "render/options.hpp"
#include "render/plan.hpp"
#include "render/plan_of_options.hpp"
#include "render/png_writer.hpp"

namespace explorer {

// A fitted view whose attractor has no hull is measured on at most this many points and then
// shown as a view of its own, so that every picture along the way is one that --view draws.
inline constexpr std::uint64_t kMostMeasuredPoints = 1'000'000;

struct DrawingSetup {
  std::shared_ptr<const std::vector<ifs::Entry>> entries;  // keeps plan.entry alive
  const ifs::Entry* entry = nullptr;                       // null: the program's fern
  render::RenderOptions options;                           // points: the budget
  std::optional<render::PaletteOfOptions> palette;
  std::uint32_t seed = 0;
  render::Plan plan;

  // The fern-render command line that draws the picture of `points` points again.
  std::string CommandLine(std::uint64_t points) const;
  // The PNG texts fern-render writes with that picture.
  std::vector<render::PngText> Texts(std::uint64_t points) const;
};

// The plan of `options` for `entry` (one of `entries`, or null), with its fitted view found.
// Throws ifs::Error for a plan the library refuses.
std::shared_ptr<const DrawingSetup> MakeSetup(
    std::shared_ptr<const std::vector<ifs::Entry>> entries, const ifs::Entry* entry,
    const render::RenderOptions& options, const std::optional<render::PaletteOfOptions>& palette,
    std::uint32_t seed);

}  // namespace explorer
