#pragma once
// The random reals of a chain: MT19937 with its reference seeding, each real the next 32-bit
// output times 2^-32, so it lies in [0, 1 - 2^-32] and a double holds it exactly.

#include <cstdint>
#include <random>

namespace ifs {

class RandomReal {
 public:
  explicit RandomReal(std::uint32_t seed) : generator_(seed) {}

  double Next() { return static_cast<double>(generator_()) * 0x1p-32; }

 private:
  std::mt19937 generator_;
};

}  // namespace ifs
