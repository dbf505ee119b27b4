#include "ifs/palette.hpp"

namespace ifs {

std::span<const Rgb> Palette() {
  // Neighbours in map order differ in hue the most, so that the maps of a small entry, the
  // usual case, stand furthest apart.
  static constexpr Rgb kPalette[] = {
      {255, 64, 64},   {64, 224, 64},   {64, 128, 255},  {255, 232, 32},
      {232, 64, 232},  {32, 224, 224},  {255, 136, 0},   {136, 72, 255},
      {176, 255, 128}, {255, 168, 200}, {255, 255, 255}, {176, 216, 255},
  };
  return kPalette;
}

std::vector<Rgb> MapColors(std::size_t maps) {
  std::vector<Rgb> colors;
  for (std::size_t map = 0; map < maps; ++map) colors.push_back(MapColor(map));
  return colors;
}

}  // namespace ifs
