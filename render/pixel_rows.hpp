#pragma once
// A picture handed out a piece of a row at a time, in PNG's byte order, so that whoever writes it
// needs no more than a piece in memory, whatever the picture's shape.

#include <cstddef>
#include <cstdint>

namespace render {

class PixelRows {
 public:
  virtual ~PixelRows() = default;
  virtual std::int32_t Width() const = 0;
  virtual std::int32_t Height() const = 0;
  virtual int Channels() const = 0;  // 3: RGB, 4: RGBA
  virtual int Depth() const = 0;     // bits a channel: 8 or 16
  std::size_t PixelBytes() const { return static_cast<std::size_t>(Channels() * Depth() / 8); }
  // Writes the channels of `count` pixels of row y, from column x on, to `out`; 16-bit channels
  // most significant byte first.
  virtual void ReadPixels(std::int32_t y, std::int32_t x, std::int32_t count,
                          std::uint8_t* out) const = 0;
};

}  // namespace render
