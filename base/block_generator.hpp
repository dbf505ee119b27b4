#pragma once
// MT19937 with its reference seeding, the same outputs as std::mt19937, made 624 at a time: the
// state advances as one pass over 32-bit words that the compiler can vectorise, and the outputs
// are tempered as they are handed out, ahead of whoever uses them.

#include <array>
#include <cstddef>
#include <cstdint>

namespace base {

class BlockGenerator {
 public:
  static constexpr std::size_t kStateWords = 624;

  explicit BlockGenerator(std::uint32_t seed);

  // Writes the next out_count outputs, in order.
  void Fill(std::uint32_t* out, std::size_t out_count);

 private:
  void Refill();

  std::array<std::uint32_t, kStateWords> state_;
  std::size_t next_ = kStateWords;  // the first word of state_ not handed out yet
};

}  // namespace base
