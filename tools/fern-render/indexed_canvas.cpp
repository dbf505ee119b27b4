/*
 * Stores a picture as one palette index per pixel and turns it into output bytes row by row.
 * IndexedCanvasRows shades the palette once, up front, so ReadPixels merely copies ready-made
 * bytes for each pixel.
 */
#include "tools/fern-render/indexed_canvas.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace fern_render {

namespace {
std::size_t PixelCount(std::int32_t width, std::int32_t height) {
  // The check precedes the casts, which would turn -1 into a huge size. Multiplying as size_t
  // keeps 70000 x 70000 from overflowing 32 bits.
  if (width < 0 || height < 0) throw std::invalid_argument("canvas size must not be negative");
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}
}  // namespace

IndexedCanvas::IndexedCanvas(std::int32_t width, std::int32_t height, fern::Color background)
    : width_(width), height_(height), pixels_(PixelCount(width, height), PaletteIndex{0}) {
  // The pixels start at index 0, so making the background entry 0 fills the new canvas with it.
  palette_[0] = background;
  palette_size_ = 1;
  last_color_ = background;
}

void IndexedCanvas::ThrowPaletteFull() {
  throw std::length_error("an indexed canvas holds at most 256 distinct colours");
}

void IndexedCanvas::FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const std::int32_t left = std::max(x1, 0), right = std::min(x2, width_);
  const std::int32_t top = std::max(y1, 0), bottom = std::min(y2, height_);
  // The right and bottom edges are exclusive. An empty or wholly clipped rectangle returns before
  // its colour is looked up.
  if (left >= right || top >= bottom) return;
  const PaletteIndex index = IndexOf(Brush.Color);
  for (std::int32_t y = top; y < bottom; ++y) {
    auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
    std::fill(row + left, row + right, index);
  }
}

IndexedCanvasRows::IndexedCanvasRows(const IndexedCanvas& canvas, int channels, int depth,
                                     const std::function<ChannelValues(fern::Color)>& shade)
    : canvas_(canvas), channels_(channels), depth_(depth) {
  // The table is fixed here, so palette colours added later do not reach it.
  for (std::size_t i = 0; i < 256; ++i) {
    const ChannelValues values = shade(canvas.Palette()[i]);
    std::uint8_t* out = bytes_[i];
    for (int c = 0; c < channels; ++c) {
      // Sixteen-bit values go out high byte first. For eight bits, 65535 is 255 * 257, so dividing
      // by 257 after adding 128 rounds to nearest: 128 gives 0, 129 gives 1.
      if (depth == 16) {
        *out++ = static_cast<std::uint8_t>(values[c] >> 8);
        *out++ = static_cast<std::uint8_t>(values[c] & 0xFF);
      } else {
        *out++ = static_cast<std::uint8_t>((values[c] + 128) / 257);
      }
    }
  }
}

void IndexedCanvasRows::ReadPixels(std::int32_t y, std::int32_t x, std::int32_t count,
                                   std::uint8_t* out) const {
  // The caller keeps `x` and `count` within the row, since subspan does not check them.
  const std::size_t size = PixelBytes();
  for (const PaletteIndex index :
       canvas_.Row(y).subspan(static_cast<std::size_t>(x), static_cast<std::size_t>(count))) {
    std::memcpy(out, bytes_[static_cast<std::uint8_t>(index)], size);
    out += size;
  }
}

}  // namespace fern_render
