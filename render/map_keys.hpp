#pragma once
// The key of each hit's colour in a picture coloured by its hits (see MapColoring): the map that
// made it, or the palette's entry at the chain's colour coordinate, which each chain carries from
// its first plotted point on.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/plan.hpp"

namespace render {

class MapKeys {
 public:
  MapKeys(MapColoring coloring, std::size_t maps) : blend_(coloring == MapColoring::kBlend) {
    for (std::size_t i = 0; i < maps; ++i) {
      coordinates_.push_back(maps == 1 ? 0.5
                                       : static_cast<double>(i) / static_cast<double>(maps - 1));
    }
  }

  // One chain's colour coordinate, from its first plotted point on.
  class Chain {
   public:
    explicit Chain(const MapKeys& keys) : keys_(&keys) {}
    // The key of the hit of the next point, which `map` made.
    std::uint32_t Next(std::uint32_t map) {
      if (!keys_->blend_) return map;
      c_ = (c_ + keys_->coordinates_[map]) / 2;
      // 255 c lies in [0, 255], where adding and taking away 2^52 rounds it to an integer as
      // nearbyint does, in any rounding mode, without a call a point.
      return static_cast<std::uint32_t>((255 * c_ + 0x1p52) - 0x1p52);
    }

   private:
    const MapKeys* keys_;
    double c_ = 0.5;
  };

 private:
  bool blend_;
  std::vector<double> coordinates_;  // c_i of each map
};

}  // namespace render
