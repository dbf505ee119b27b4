#pragma once
// A canvas in memory with the screen canvas's semantics: a width x height picture, fills that
// exclude the right column and bottom row, and pixel writes outside the picture ignored. The
// picture starts out in the given background colour. How a pixel keeps its colour is the
// canvas's parameter: the colour value itself (MemoryCanvas, four bytes a pixel), or an index into
// the colours drawn so far (IndexedCanvas, one byte a pixel, for pictures too large for four).

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fern/color.hpp"

namespace fern {

struct MemoryBrush {
  fern::Color Color = kBackgroundColor;
};

// The colour value itself.
class DirectColors {
 public:
  using Pixel = Color;
  explicit DirectColors(Color) {}
  Pixel Encode(Color color) { return color; }
  Color Decode(Pixel pixel) const { return pixel; }
};

// A pixel's place in the palette. Not a character type: stores through it cannot alias the
// drawing's own state, which a plain byte would force the compiler to reload after every pixel.
enum class PaletteIndex : std::uint8_t {};

// An index into a palette of the colours drawn so far, the background first: at most 256 distinct
// colours (the fern needs two); drawing a 257th throws std::length_error.
class PaletteColors {
 public:
  using Pixel = PaletteIndex;
  explicit PaletteColors(Color background) : last_color_(background) { palette_[0] = background; }

  // A drawing sets many pixels in one colour: remembering the last one keeps the lookup off the
  // common path. No function is called on the way: a call in the drawing loop would make the
  // compiler keep the fern's coordinates in memory rather than in the x87 registers.
  Pixel Encode(Color color) {
    if (color != last_color_) [[unlikely]] {
      std::size_t i = 0;
      while (i < size_ && palette_[i] != color) ++i;
      if (i == size_) {
        if (i == palette_.size()) ThrowPaletteFull();
        palette_[size_++] = color;
      }
      last_color_ = color;
      last_index_ = static_cast<PaletteIndex>(i);
    }
    return last_index_;
  }
  Color Decode(Pixel pixel) const { return palette_[static_cast<std::uint8_t>(pixel)]; }

  // Entries past the number of colours drawn so far are black.
  const std::array<Color, 256>& Palette() const { return palette_; }

 private:
  [[noreturn]] static void ThrowPaletteFull();

  std::array<Color, 256> palette_{};
  std::size_t size_ = 1;
  Color last_color_;
  PaletteIndex last_index_{};
};

template <class Colors>
class BasicMemoryCanvas {
 public:
  using Pixel = typename Colors::Pixel;

  BasicMemoryCanvas(std::int32_t width, std::int32_t height,
                    fern::Color background = kBackgroundColor)
      : width_(width), height_(height), colors_(background) {
    pixels_.assign(PixelCount(width, height), colors_.Encode(background));
  }

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }

  MemoryBrush Brush;
  void FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    const std::int32_t left = std::max(x1, 0), right = std::min(x2, width_);
    const std::int32_t top = std::max(y1, 0), bottom = std::min(y2, height_);
    if (left >= right || top >= bottom) return;
    const Pixel pixel = colors_.Encode(Brush.Color);
    for (std::int32_t y = top; y < bottom; ++y) {
      const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
      std::fill(row + left, row + right, pixel);
    }
  }
  void SetPixel(std::int32_t x, std::int32_t y, fern::Color color) {
    if (Inside(x, y, width_, height_)) pixels_[IndexOf(x, y, width_)] = colors_.Encode(color);
  }

  // Sets pixels in one colour from several threads at once, ignoring those outside the canvas as
  // SetPixel does. Made on one thread, while no other draws; the canvas outlives it.
  class SharedPen {
   public:
    void SetPixel(std::int32_t x, std::int32_t y) const {
      if (!Inside(x, y, width_, height_)) return;
      std::atomic_ref pixel(pixels_[IndexOf(x, y, width_)]);
      // Most points fall on pixels already set: read first, so that the threads' caches can
      // share those lines rather than take them from each other at every store.
      if (pixel.load(std::memory_order_relaxed) != value_) {
        pixel.store(value_, std::memory_order_relaxed);
      }
    }
    // Sets the pixels numbered indices[0, count) (row by row from the top left, each inside the
    // canvas), where the pen's thread is the only one drawing: stores alone, which the processor
    // need not wait for.
    void SetPixelsAlone(const std::uint32_t* indices, std::size_t count) const {
      Pixel* const pixels = pixels_;
      const Pixel value = value_;
      for (std::size_t i = 0; i < count; ++i) pixels[indices[i]] = value;
    }

   private:
    friend class BasicMemoryCanvas;
    SharedPen(Pixel* pixels, std::int32_t width, std::int32_t height, Pixel value)
        : pixels_(pixels), width_(width), height_(height), value_(value) {}
    Pixel* pixels_;
    std::int32_t width_;
    std::int32_t height_;
    Pixel value_;
  };
  SharedPen PenFor(fern::Color color) {
    return SharedPen(pixels_.data(), width_, height_, colors_.Encode(color));
  }

  fern::Color PixelAt(std::int32_t x, std::int32_t y) const {
    return colors_.Decode(pixels_[IndexOf(x, y, width_)]);
  }
  // The pixels of row y, left to right.
  std::span<const Pixel> Row(std::int32_t y) const {
    return {pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_),
            static_cast<std::size_t>(width_)};
  }
  // Row-major, top row first.
  const std::vector<Pixel>& Pixels() const { return pixels_; }
  const Colors& ColorsOfPixels() const { return colors_; }

 private:
  static bool Inside(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    return static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(width) &&
           static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(height);
  }
  static std::size_t IndexOf(std::int32_t x, std::int32_t y, std::int32_t width) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
  }
  // Throws std::invalid_argument for a negative side.
  static std::size_t PixelCount(std::int32_t width, std::int32_t height);

  std::int32_t width_;
  std::int32_t height_;
  Colors colors_;
  std::vector<Pixel> pixels_;
};

extern template class BasicMemoryCanvas<DirectColors>;
extern template class BasicMemoryCanvas<PaletteColors>;

using MemoryCanvas = BasicMemoryCanvas<DirectColors>;
using IndexedCanvas = BasicMemoryCanvas<PaletteColors>;

}  // namespace fern
