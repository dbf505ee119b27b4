#pragma once
// A memory canvas of one byte per pixel: the same picture, fills and clipping as
// fern::MemoryCanvas, for pictures too large for four bytes a pixel. Each byte indexes a palette of
// the colours drawn so far; a canvas holds at most 256 distinct colours (the fern needs two), and
// drawing a 257th throws std::length_error.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "fern/color.hpp"
#include "fern/memory_canvas.hpp"
#include "tools/fern-render/pixel_rows.hpp"

namespace fern_render {

// A pixel's place in the palette. Not a character type: stores through it cannot alias the
// drawing's own state, which a plain byte would force the compiler to reload after every pixel.
enum class PaletteIndex : std::uint8_t {};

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

  // Sets pixels in one colour from several threads at once, ignoring those outside the canvas as
  // SetPixel does. Made on one thread, while no other draws; the canvas outlives it.
  class SharedPen {
   public:
    void SetPixel(std::int32_t x, std::int32_t y) const {
      if (static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(width_) &&
          static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(height_)) {
        std::atomic_ref pixel(
            pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                    static_cast<std::size_t>(x)]);
        // Most points fall on pixels already set: read first, so that the threads' caches can
        // share those lines rather than take them from each other at every store.
        if (pixel.load(std::memory_order_relaxed) != index_) {
          pixel.store(index_, std::memory_order_relaxed);
        }
      }
    }

   private:
    friend class IndexedCanvas;
    SharedPen(PaletteIndex* pixels, std::int32_t width, std::int32_t height, PaletteIndex index)
        : pixels_(pixels), width_(width), height_(height), index_(index) {}
    PaletteIndex* pixels_;
    std::int32_t width_;
    std::int32_t height_;
    PaletteIndex index_;
  };
  SharedPen PenFor(fern::Color color) {
    return SharedPen(pixels_.data(), width_, height_, IndexOf(color));
  }

  fern::Color PixelAt(std::int32_t x, std::int32_t y) const {
    return palette_[static_cast<std::uint8_t>(Row(y)[static_cast<std::size_t>(x)])];
  }
  // Palette indices of row y, left to right.
  std::span<const PaletteIndex> Row(std::int32_t y) const {
    return {pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_),
            static_cast<std::size_t>(width_)};
  }
  // Entries past the number of colours drawn so far are black.
  const std::array<fern::Color, 256>& Palette() const { return palette_; }

 private:
  // A drawing sets many pixels in one colour: remembering the last one keeps the lookup off the
  // common path. No function is called on the way: a call in the drawing loop would make the
  // compiler keep the fern's coordinates in memory rather than in the x87 registers.
  PaletteIndex IndexOf(fern::Color color) {
    if (color != last_color_) [[unlikely]] {
      std::size_t i = 0;
      while (i < palette_size_ && palette_[i] != color) ++i;
      if (i == palette_size_) {
        if (i == palette_.size()) ThrowPaletteFull();
        palette_[palette_size_++] = color;
      }
      last_color_ = color;
      last_index_ = static_cast<PaletteIndex>(i);
    }
    return last_index_;
  }
  [[noreturn]] static void ThrowPaletteFull();

  std::int32_t width_;
  std::int32_t height_;
  std::vector<PaletteIndex> pixels_;
  std::array<fern::Color, 256> palette_{};
  std::size_t palette_size_ = 0;
  fern::Color last_color_ = 0;
  PaletteIndex last_index_{};
};

// 16-bit red, green, blue and alpha.
using ChannelValues = std::array<std::uint16_t, 4>;

// A canvas's pixels as rows for writing, each colour of its palette written as `shade` gives it;
// the canvas must outlive it and not change meanwhile.
class IndexedCanvasRows final : public PixelRows {
 public:
  IndexedCanvasRows(const IndexedCanvas& canvas, int channels, int depth,
                    const std::function<ChannelValues(fern::Color)>& shade);
  std::int32_t Width() const override { return canvas_.Width(); }
  std::int32_t Height() const override { return canvas_.Height(); }
  int Channels() const override { return channels_; }
  int Depth() const override { return depth_; }
  void ReadPixels(std::int32_t y, std::int32_t x, std::int32_t count,
                  std::uint8_t* out) const override;

 private:
  const IndexedCanvas& canvas_;
  int channels_;
  int depth_;
  std::uint8_t bytes_[256][8];
};

}  // namespace fern_render
