#pragma once
// Reads a PNG file back with libpng, as any viewer would, for comparison with what was drawn.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fern_render_test {

struct PngFile {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 0;
  int color_type = 0;
  std::vector<std::uint8_t> rgb;      // rows top first, three bytes a pixel, when 8-bit RGB
  int channels = 0;                   // 3 for RGB, 4 for RGBA
  std::vector<std::uint16_t> values;  // every channel of every pixel, rows top first, any depth
  std::map<std::string, std::string> texts;
  std::map<std::string, std::string> text_chunks;  // the chunk type each text came in
};

// Nothing if the file is missing or not a valid PNG.
std::optional<PngFile> ReadPng(const std::string& path);

}  // namespace fern_render_test
