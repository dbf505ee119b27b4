#pragma once
// A canvas in memory with the screen canvas's semantics: a width x height picture of colour
// values, fills that exclude the right column and bottom row, and pixel writes outside the
// picture ignored. The picture starts out in the given background colour.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fern/color.hpp"

namespace fern {

struct MemoryBrush {
  fern::Color Color = kBackgroundColor;
};

class MemoryCanvas {
 public:
  MemoryCanvas(std::int32_t width, std::int32_t height, fern::Color background = kBackgroundColor);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }

  MemoryBrush Brush;
  void FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void SetPixel(std::int32_t x, std::int32_t y, fern::Color color) {
    if (static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(width_) &&
        static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(height_)) {
      pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
              static_cast<std::size_t>(x)] = color;
    }
  }

  fern::Color PixelAt(std::int32_t x, std::int32_t y) const {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
  }
  // Row-major, top row first.
  const std::vector<fern::Color>& Pixels() const { return pixels_; }

 private:
  std::int32_t width_;
  std::int32_t height_;
  std::vector<fern::Color> pixels_;
};

}  // namespace fern
