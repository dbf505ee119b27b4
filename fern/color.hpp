#pragma once
// Colour values as the drawing code and the canvases exchange them: 0x00BBGGRR.

#include <cstdint>

namespace fern {

using Color = std::uint32_t;

constexpr Color RgbColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return Color{red} | Color{green} << 8 | Color{blue} << 16;
}
constexpr std::uint8_t RedOf(Color c) {
  return c & 0xFF;
}
constexpr std::uint8_t GreenOf(Color c) {
  return (c >> 8) & 0xFF;
}
constexpr std::uint8_t BlueOf(Color c) {
  return (c >> 16) & 0xFF;
}

inline constexpr Color kBackgroundColor = RgbColor(0, 0, 0);
inline constexpr Color kFernColor = RgbColor(0, 255, 150);

}  // namespace fern
