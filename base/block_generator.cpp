#include "base/block_generator.hpp"

#include <algorithm>

namespace base {

namespace {
constexpr std::size_t kShift = 397;  // the twist's middle distance
constexpr std::uint32_t kMatrix = 0x9908B0DFu;
constexpr std::uint32_t kUpper = 0x80000000u;

constexpr std::uint32_t Twisted(std::uint32_t word, std::uint32_t next, std::uint32_t far) {
  const std::uint32_t y = (word & kUpper) | (next & ~kUpper);
  return far ^ (y >> 1) ^ ((0u - (y & 1u)) & kMatrix);
}

constexpr std::uint32_t Tempered(std::uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  return y ^ (y >> 18);
}
}  // namespace

BlockGenerator::BlockGenerator(std::uint32_t seed) {
  state_[0] = seed;
  for (std::uint32_t i = 1; i < kStateWords; ++i) {
    state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i;
  }
}

void BlockGenerator::Refill() {
  // Three runs without wrap-around indexing, so that each is a plain loop over the words.
  constexpr std::size_t kFirstRun = kStateWords - kShift;
  for (std::size_t i = 0; i < kFirstRun; ++i) {
    state_[i] = Twisted(state_[i], state_[i + 1], state_[i + kShift]);
  }
  for (std::size_t i = kFirstRun; i < kStateWords - 1; ++i) {
    state_[i] = Twisted(state_[i], state_[i + 1], state_[i - kFirstRun]);
  }
  state_[kStateWords - 1] = Twisted(state_[kStateWords - 1], state_[0], state_[kShift - 1]);
  next_ = 0;
}

void BlockGenerator::Fill(std::uint32_t* out, std::size_t out_count) {
  while (out_count > 0) {
    if (next_ == kStateWords) Refill();
    const std::size_t count = std::min(out_count, kStateWords - next_);
    // Tempered straight into the caller's buffer: one pass over the words instead of two.
    for (std::size_t i = 0; i < count; ++i) out[i] = Tempered(state_[next_ + i]);
    out += count;
    next_ += count;
    out_count -= count;
  }
}

}  // namespace base
