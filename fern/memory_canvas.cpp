#include "fern/memory_canvas.hpp"

#include <algorithm>
#include <stdexcept>

namespace fern {

namespace {
std::size_t PixelCount(std::int32_t width, std::int32_t height) {
  if (width < 0 || height < 0) throw std::invalid_argument("canvas size must not be negative");
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}
}  // namespace

MemoryCanvas::MemoryCanvas(std::int32_t width, std::int32_t height, fern::Color background)
    : width_(width), height_(height), pixels_(PixelCount(width, height), background) {}

void MemoryCanvas::FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const std::int32_t left = std::max(x1, 0), right = std::min(x2, width_);
  const std::int32_t top = std::max(y1, 0), bottom = std::min(y2, height_);
  if (left >= right) return;
  for (std::int32_t y = top; y < bottom; ++y) {
    auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
    std::fill(row + left, row + right, Brush.Color);
  }
}

}  // namespace fern
