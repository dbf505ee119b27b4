#pragma once
// What a render draws, decided once from a front end's settings (fern-render's command line, the
// explorer's controls): a plain value, of which every step of the drawing takes the part it needs.

#include <cstdint>
#include <optional>

#include "base/chain_share.hpp"
#include "ifs/entry.hpp"
#include "ifs/projection.hpp"
#include "ifs/shader.hpp"
#include "ifs/view.hpp"

namespace render {

enum class Style { kPoints, kDensity };

// How a density picture takes its colours from the maps: not at all (the colour, or the palette
// by brightness), each map's fixed colour, or the palette's colours blended along the chain: map i
// of M has the colour coordinate i / (M - 1) (1/2 for one map), the chain's coordinate starts at
// 1/2 with its first plotted point and each step takes it halfway to the map's, and a hit has the
// palette's entry at round(255 c).
enum class MapColoring { kNone, kFixed, kBlend };

struct Plan {
  const ifs::Entry* entry = nullptr;  // the entry drawn, which outlives the plan; null: the fern
  Style style = Style::kPoints;
  std::uint32_t width = 624;  // the picture's size in pixels
  std::uint32_t height = 592;
  std::uint32_t supersample = 1;      // density: samples a pixel along each axis
  std::optional<ifs::Region> view;    // the region shown; none: an entry's attractor, fitted
  bool fit = false;                   // the fern fitted to its attractor, as an entry is
  std::optional<ifs::Region> extent;  // for a fitted view: the attractor's extent, once found
  std::optional<ifs::Projection> projection;  // a 3D entry's turn and perspective
  base::ChainShare chains{0, 400'000, 1};     // the seed, the points in all, the chains
  std::uint32_t threads = 1;                  // at least 1
  MapColoring coloring = MapColoring::kNone;  // density only
  ifs::Shading shading;                       // the colours, the depth, gamma, exposure, palette

  // Whether the points are placed in a view (an entry's, or the fern's by --view or --fit)
  // rather than by the press's geometry.
  bool InView() const { return entry != nullptr || view || fit; }
};

}  // namespace render
