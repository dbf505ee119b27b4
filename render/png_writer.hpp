#pragma once
// Writes a picture as an RGB or RGBA PNG of 8 or 16 bits a channel, with text chunks, to a file
// descriptor, holding only a bounded piece of it at a time. No time stamp is stored, so the same
// picture always gives the same bytes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/pixel_rows.hpp"

namespace render {

struct PngText {
  std::string keyword;  // 1 to 79 printable Latin-1 characters
  std::string text;     // plain ASCII or other Latin-1 goes into tEXt, other UTF-8 into iTXt
};

// Returns an empty string on success, otherwise why a write failed (strerror's text). Calls
// `progress` with the number of whole rows written so far, every few hundred kilobytes. Throws
// std::bad_alloc when memory runs out.
std::string WritePng(int fd, const PixelRows& picture, const std::vector<PngText>& texts,
                     const std::function<void(std::uint64_t)>& progress);

}  // namespace render
