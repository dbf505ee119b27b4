#pragma once
// The random source of a drawing: MT19937 with its reference seeding; a random real is the next
// 32-bit output times 2^-32, so it lies in [0, 1 - 2^-32] and a double holds it exactly.

#include <cstdint>
#include <random>

namespace base {

class RandomReal {
 public:
  explicit RandomReal(std::uint32_t seed = std::mt19937::default_seed) : generator_(seed) {}

  void Reseed(std::uint32_t seed) { generator_.seed(seed); }
  double Next() { return static_cast<double>(generator_()) * 0x1p-32; }

  friend bool operator==(const RandomReal&, const RandomReal&) = default;

 private:
  std::mt19937 generator_;
};

}  // namespace base
