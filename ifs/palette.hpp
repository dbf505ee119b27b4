#pragma once
// The colours of the maps when each map has its own: a fixed palette, clearly apart from each
// other and from black, taken in map order and repeated beyond its end.

#include <cstddef>
#include <span>

#include "ifs/rgb.hpp"

namespace ifs {

std::span<const Rgb> Palette();

inline Rgb MapColor(std::size_t map) {
  return Palette()[map % Palette().size()];
}

}  // namespace ifs
