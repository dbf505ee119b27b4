#pragma once
// The palette files that flame renderers share: `<palettes>` holding `<palette number=".."
// name=".." data=".."/>` elements, each 256 colours of 8 hex digits (the first two of a colour
// ignored, then red, green, blue). Only that form is read; anything else is refused.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ifs/rgb.hpp"

namespace ifs {

inline constexpr std::size_t kGradientColors = 256;
inline constexpr std::size_t kMaxPaletteFileBytes = 16u << 20;  // a palette file, 16 MiB
inline constexpr std::size_t kMaxPaletteNameBytes = 128;        // a palette's name
inline constexpr std::uint32_t kMaxPaletteNumber = 0x7FFFFFFF;  // 2^31 - 1
inline constexpr std::size_t kMaxPalettes = 65536;              // palettes of one file

// The name that palette files give a palette without a name. It alone may repeat in a file;
// such palettes are told apart by their numbers.
inline constexpr std::string_view kUnnamedPalette = "no-name";

// One palette of a file: its number and name (printable UTF-8, 1 to 128 bytes) and its colours.
struct Gradient {
  std::uint32_t number = 0;
  std::string name;
  std::array<Rgb, kGradientColors> colors{};
  std::size_t line = 0;  // the line of its `<palette`, for messages
};

// The palettes of `text`, in file order. An optional byte-order mark and XML declaration,
// comments and XML white space are skipped; attributes may come in any order, quoted with ' or
// ". Numbers and names are each used once (names compared without regard to case), but
// for kUnnamedPalette. Throws Error "FILE:LINE: what was expected"; `file_name` is only used in
// messages.
std::vector<Gradient> ParsePaletteFile(std::string_view text, std::string_view file_name);

// The palettes of the file at `path`. Throws ReadError "cannot read WHAT PATH: reason" when it
// cannot be read (missing, a directory, no permission) and Error when it holds more than
// kMaxPaletteFileBytes or is malformed.
std::vector<Gradient> ReadPaletteFile(const std::filesystem::path& path,
                                      std::string_view what = "the palette file");

// One line `number TAB name` a palette, in file order.
std::string ListPalettes(std::span<const Gradient> gradients);

// Whether two palette names are the same: equal without regard to case, as entry names are.
bool SamePaletteName(std::string_view a, std::string_view b);

}  // namespace ifs
