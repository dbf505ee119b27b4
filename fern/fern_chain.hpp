#pragma once
// The orbit of the fern from its start point, bit for bit the points that NextFernPoint iterated
// with a base::RandomReal of the same seed gives, computed a block at a time so that only the maps'
// arithmetic stays on the sequential chain.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/block_generator.hpp"
#include "fern/fern_iteration.hpp"

namespace fern {

// The points a chain computes at a time: its generator outputs are drawn for a whole block first.
inline constexpr std::size_t kChainBlock = 512;
// The most chains that NextInterleaved advances together.
inline constexpr std::size_t kMaxInterleaved = 8;

// Writes the `count` points after `from` for the generator's `outputs`, exactly as NextFernPoint
// would with the random reals output * 2^-32, on the fastest path this processor has.
void AdvanceChain(FernPoint from, const std::uint32_t* outputs, FernPoint* points,
                  std::size_t count);

class FernChain {
 public:
  explicit FernChain(std::uint32_t seed, FernPoint start = kFernStart)
      : generator_(seed), point_(start) {}

  // Writes the chain's next points.size() points, in order.
  void Next(std::span<FernPoint> points);

  // Advances up to kMaxInterleaved chains by `count` points each, their arithmetic interleaved so
  // that one chain's latency hides another's; chain i's points go to out[i][0, count).
  static void NextInterleaved(std::span<FernChain> chains, std::size_t count,
                              std::span<FernPoint* const> out);

  // The last point computed, or the start point.
  FernPoint Point() const { return point_; }

 private:
  base::BlockGenerator generator_;
  FernPoint point_;
};

}  // namespace fern
