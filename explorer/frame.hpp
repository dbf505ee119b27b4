#pragma once
// A picture of a drawing between two rounds, shaded: exactly the pixels of fern-render's picture
// of the points drawn so far, and the rows of a PNG of it.

#include <cstdint>
#include <memory>
#include <vector>

#include "explorer/drawing_setup.hpp"
#include "ifs/shader.hpp"
#include "render/drawing.hpp"
#include "render/pixel_rows.hpp"

namespace explorer {

struct Frame {
  std::shared_ptr<const DrawingSetup> setup;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 3;                 // 3: RGB; 4: RGBA, for a transparent background
  std::vector<std::uint8_t> bytes;  // rows top first, 8 bits a channel, as the PNG holds them
  std::uint64_t points = 0;         // the points drawn
  double seconds = 0;               // from the start of the drawing to this picture

  std::size_t RowBytes() const { return std::size_t{width} * static_cast<std::size_t>(channels); }
};

// The rows of `picture` shaded as the plan says, shared out among `threads` threads. Throws
// ifs::Error for a shading the library refuses.
void ShadeInto(Frame& frame, const render::Picture& picture, const ifs::Shading& shading,
               std::uint32_t threads);

// The frame's rows as the PNG writer takes them; the frame must outlive them.
std::unique_ptr<render::PixelRows> RowsOfFrame(const Frame& frame);

}  // namespace explorer
