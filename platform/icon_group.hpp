#pragma once
// Decoding an icon group as icon files store it (a directory of images, each a PNG or a DIB with
// its AND mask) into plain pixels, e.g. for a window manager's icon property.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

class EInvalidIcon : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TIconImage {
  int width = 0;
  int height = 0;
  bool png = false;   // stored PNG-compressed rather than as a DIB
  int bit_count = 0;  // bits per pixel as stored (32 for PNG entries)
  // 0xAARRGGBB, not premultiplied, top row first.
  std::vector<std::uint32_t> pixels;
};

// Every image of the group in directory order. Every read is bounds-checked and the decoded size
// is capped, so any input either decodes or throws EInvalidIcon with one sentence.
std::vector<TIconImage> DecodeIconGroup(std::span<const std::uint8_t> bytes);
