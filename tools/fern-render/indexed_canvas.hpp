#pragma once
// A memory canvas of one byte per pixel: the same picture, fills and clipping as fern::MemoryCanvas,
// for pictures too large for four bytes a pixel. Each byte indexes a palette of the colours drawn
// so far; a canvas holds at most 256 distinct colours (the fern needs two), and drawing a 257th
// throws std::length_error.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fern/color.hpp"
#include "fern/memory_canvas.hpp"

namespace fern_render {

class IndexedCanvas {
 public:
  IndexedCanvas(std::int32_t width, std::int32_t height,
                fern::Color background = fern::kBackgroundColor);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }

  fern::MemoryBrush Brush;
  void FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void SetPixel(std::int32_t x, std::int32_t y, fern::Color color) {
    if (static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(width_) &&
        static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(height_)) {
      pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
              static_cast<std::size_t>(x)] = IndexOf(color);
    }
  }

  fern::Color PixelAt(std::int32_t x, std::int32_t y) const {
    return palette_[Row(y)[static_cast<std::size_t>(x)]];
  }
  // Palette indices of row y, left to right.
  std::span<const std::uint8_t> Row(std::int32_t y) const {
    return {pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_),
            static_cast<std::size_t>(width_)};
  }
  // Entries past the number of colours drawn so far are black.
  const std::array<fern::Color, 256>& Palette() const { return palette_; }

 private:
  // A drawing sets many pixels in one colour: remembering the last one keeps the lookup off the
  // common path.
  std::uint8_t IndexOf(fern::Color color) {
    if (color != last_color_) Remember(color);
    return last_index_;
  }
  void Remember(fern::Color color);

  std::int32_t width_;
  std::int32_t height_;
  std::vector<std::uint8_t> pixels_;
  std::array<fern::Color, 256> palette_{};
  std::size_t palette_size_ = 0;
  fern::Color last_color_ = 0;
  std::uint8_t last_index_ = 0;
};

}  // namespace fern_render
