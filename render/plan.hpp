#pragma once
// What a render draws, decided once from a front end's settings (fern-render's command line, the
// explorer's controls): a plain value, of which every step of the drawing takes the part it needs.

#include <cstdint>
#include <optional>

#include "base/chain_share.hpp"
#include "ifs/entry.hpp"
#include "ifs/shader.hpp"
#include "ifs/view.hpp"

namespace render {

enum class Style { kPoints, kDensity };

struct Plan {
  const ifs::Entry* entry = nullptr;  // the entry drawn, which outlives the plan; null: the fern
  Style style = Style::kPoints;
  std::uint32_t width = 624;  // the picture's size in pixels
  std::uint32_t height = 592;
  std::uint32_t supersample = 1;      // density: samples a pixel along each axis
  std::optional<ifs::Region> view;    // an entry's region shown; none: the attractor's, fitted
  std::optional<ifs::Region> extent;  // for a fitted view: the attractor's extent, once measured
  base::ChainShare chains{0, 400'000, 1};  // the seed, the points in all, the chains
  std::uint32_t threads = 1;               // at least 1
  bool color_by_map = false;               // density: each map in a colour of its own
  ifs::Shading shading;                    // the colours, the depth and the gamma
};

}  // namespace render
