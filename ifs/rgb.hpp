#pragma once
// A colour of 8 bits a channel.

#include <cstdint>

namespace ifs {

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

}  // namespace ifs
