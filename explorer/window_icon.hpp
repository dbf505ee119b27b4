#pragma once
// The explorer's icon, drawn as the build draws the installed one: the hexagon of
// dist/explorer/icon.ifs, each map in its colour, over transparency.

#include <cstdint>
#include <vector>

namespace explorer {

// The definition file of the icon, as the build read it.
extern const char kIconDefinition[];

// The icon at `size` x `size` pixels: RGBA, rows top first, the bytes of the installed PNG of
// that size.
std::vector<std::uint8_t> IconPixels(std::uint32_t size);

}  // namespace explorer
