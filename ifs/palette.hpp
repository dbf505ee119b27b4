#pragma once
// The colours of the maps when each map has its own: a fixed palette, clearly apart from each
// other and from black, taken in map order and repeated beyond its end.

#include <cstddef>
#include <span>
#include <vector>

#include "ifs/rgb.hpp"

namespace ifs {

std::span<const Rgb> Palette();

inline Rgb MapColor(std::size_t map) {
  return Palette()[map % Palette().size()];
}

// The colours of `maps` maps, in map order: the colour of each key of a picture coloured by map.
std::vector<Rgb> MapColors(std::size_t maps);

}  // namespace ifs
