/*
 * Defines the canvas members that do not need to be in the header and instantiates both canvas
 * kinds, so that files including the header link against these copies.
 */
#include "fern/memory_canvas.hpp"

#include <stdexcept>

namespace fern {

void PaletteColors::ThrowPaletteFull() {
  throw std::length_error("an indexed canvas holds at most 256 distinct colours");
}

template <class Colors>
std::size_t BasicMemoryCanvas<Colors>::PixelCount(std::int32_t width, std::int32_t height) {
  if (width < 0 || height < 0) throw std::invalid_argument("canvas size must not be negative");
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

template class BasicMemoryCanvas<DirectColors>;
template class BasicMemoryCanvas<PaletteColors>;

}  // namespace fern
