#pragma once
// The orbit of the fern from its start point, bit for bit the points that NextFernPoint iterated
// with a base::RandomReal of the same seed gives, computed a block at a time: the generator's
// outputs for a whole block first, the maps chosen by integer comparisons, so that only the maps'
// arithmetic stays on the sequential chain.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/block_generator.hpp"
#include "fern/fern_iteration.hpp"

namespace fern {

// The points a chain computes at a time: its generator outputs are drawn for a whole block first.
inline constexpr std::size_t kChainBlock = 512;

class FernChain {
 public:
  explicit FernChain(std::uint32_t seed, FernPoint start = kFernStart)
      : generator_(seed), point_(start) {}

  // Writes the chain's next points.size() points, in order.
  void Next(std::span<FernPoint> points);

  // The last point computed, or the start point.
  FernPoint Point() const { return point_; }

  // For whoever computes the chain's points another way (faster, or on another thread): the
  // generator, whose outputs they take, and the point the chain goes on from once they are done.
  base::BlockGenerator& Generator() { return generator_; }
  void GoOnFrom(FernPoint point) { point_ = point; }

 private:
  base::BlockGenerator generator_;
  FernPoint point_;
};

}  // namespace fern
