#pragma once
// A picture handed out as 8-bit RGB a piece of a row at a time, so that whoever writes it needs
// no more than a piece in memory, whatever the picture's shape.

#include <cstdint>

namespace fern_render {

class RgbRows {
 public:
  virtual ~RgbRows() = default;
  virtual std::int32_t Width() const = 0;
  virtual std::int32_t Height() const = 0;
  // Writes red, green and blue of `count` pixels of row y, from column x on, to `out`.
  virtual void ReadRgb(std::int32_t y, std::int32_t x, std::int32_t count,
                       std::uint8_t* out) const = 0;
};

}  // namespace fern_render
