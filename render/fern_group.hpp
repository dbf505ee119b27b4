#pragma once
// The fern's chains as groups of the pool: up to kMaxInterleaved chains advanced together on the
// engine's fastest path, and the drawing of the groups a thread takes, each point's pixel to a
// sink.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "base/chain_share.hpp"
#include "fern/drawing_geometry.hpp"
#include "fern/engine/fast_chains.hpp"
#include "fern/fern_chain.hpp"
#include "render/chain_pool.hpp"

namespace render {

class FernChainGroup {
 public:
  struct Context {};
  static constexpr std::uint32_t kMaxChains = fern::kMaxInterleaved;
  // Points a chain advances by each time a thread takes its group: a fraction of a millisecond
  // for a group, so that the threads end within that of each other.
  static constexpr std::uint64_t kSegmentPoints = 4 * fern::kChainBlock;

  FernChainGroup(const Context&, const base::ChainShare& share, std::uint32_t first,
                 std::uint32_t last);

  std::size_t Size() const { return chains_.size(); }
  void Retarget(const base::ChainShare& share);
  bool Finished() const;

  // Advances the chains by their next points, at most `limit` (1 to kChainBlock) each, chain c's
  // drawn[c] points into out[c]; false once no chain has points left to draw. The chains advance
  // together over the points all of them have left, then the others alone.
  bool Next(std::size_t limit, std::span<fern::FernPoint* const> out, std::span<std::size_t> drawn);

 private:
  std::uint32_t first_;
  std::vector<fern::FernChain> chains_;
  std::vector<std::uint64_t> drawn_;   // points each chain has drawn
  std::vector<std::uint64_t> target_;  // points each chain is to reach
};

// Hands `sink` the pixel of every point of the groups taken from `pool`, until no group is left
// that another thread does not hold; each chain's points in their order. Between blocks of points
// it asks keep_going(points drawn so far by this call), and stops when that is false; returns
// whether it went on to the end. Threads drawing from one pool at once each give it a sink of
// their own.
template <class Sink, class KeepGoing>
requires std::invocable<Sink&, fern::PixelPosition> && std::predicate<KeepGoing&, std::uint64_t>
bool DrawFernGroups(const fern::DrawingGeometry& geometry, ChainPool<FernChainGroup>& pool,
                    Sink&& sink, KeepGoing&& keep_going, NoMemory no_memory = NoMemory::kThrow) {
  // The chains' blocks a few points apart from a multiple of 4 KiB, so that their loads and
  // stores neither share cache sets nor seem to alias.
  constexpr std::size_t kStride = fern::kChainBlock + 5;
  constexpr std::size_t kLanes = FernChainGroup::kMaxChains;
  std::vector<fern::FernPoint> points;
  const auto taken = [&]() -> std::unique_ptr<FernChainGroup> {
    try {
      if (points.empty()) points.resize(kLanes * kStride);
      return pool.Take();
    } catch (const std::bad_alloc&) {
      if (no_memory == NoMemory::kThrow) throw;
      return nullptr;
    }
  };
  std::array<std::size_t, kLanes> counts;
  std::uint64_t drawn = 0;
  while (std::unique_ptr<FernChainGroup> group = taken()) {
    std::array<fern::FernPoint*, kLanes> out;
    for (std::size_t c = 0; c < kLanes; ++c) out[c] = points.data() + c * kStride;
    const std::size_t size = group->Size();
    for (std::uint64_t segment = 0; segment < FernChainGroup::kSegmentPoints;
         segment += fern::kChainBlock) {
      if (!group->Next(fern::kChainBlock, {out.data(), size}, counts)) break;
      for (std::size_t c = 0; c < size; ++c) {
        geometry.PixelsFor({out[c], counts[c]}, sink);
        drawn += counts[c];
      }
      if (!keep_going(drawn)) {
        pool.Give(std::move(group));
        return false;
      }
    }
    pool.Give(std::move(group));
  }
  return true;
}

}  // namespace render
