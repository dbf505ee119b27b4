#pragma once
// The fern's chains as groups of the pool: up to kMaxInterleaved chains advanced together on the
// engine's fastest path, each point with the key of its colour where the drawing colours its
// hits, and the drawing of the groups a thread takes: a block of points at a time, or each
// point's pixel, to a sink.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "base/chain_share.hpp"
#include "fern/drawing_geometry.hpp"
#include "fern/engine/fast_chains.hpp"
#include "fern/fern_chain.hpp"
#include "render/chain_pool.hpp"
#include "render/map_keys.hpp"

namespace render {

class FernChainGroup {
 public:
  struct Context {
    std::optional<MapKeys> keys;  // none: the points are drawn without keys
  };
  static constexpr std::uint32_t kMaxChains = fern::kMaxInterleaved;
  // Points a chain advances by each time a thread takes its group: a fraction of a millisecond
  // for a group, so that the threads end within that of each other.
  static constexpr std::uint64_t kSegmentPoints = 4 * fern::kChainBlock;

  FernChainGroup(const Context& context, const base::ChainShare& share, std::uint32_t first,
                 std::uint32_t last);

  std::size_t Size() const { return chains_.size(); }
  bool Keyed() const { return keys_.has_value(); }
  void Retarget(const base::ChainShare& share);
  bool Finished() const;

  // Advances the chains by their next points, at most `limit` (1 to kChainBlock) each, chain c's
  // drawn[c] points into out[c], and for a group of a keyed context their keys into keys[c];
  // false once no chain has points left to draw. The chains advance together over the points all
  // of them have left, then the others alone.
  bool Next(std::size_t limit, std::span<fern::FernPoint* const> out, std::span<std::size_t> drawn,
            std::span<std::uint32_t* const> keys = {});

 private:
  std::uint32_t first_;
  std::vector<fern::FernChain> chains_;
  std::vector<std::uint64_t> drawn_;   // points each chain has drawn
  std::vector<std::uint64_t> target_;  // points each chain is to reach
  std::optional<std::vector<MapKeys::Chain>> keys_;
};

// A sink of blocks of the fern's points: sink(points, keys, count) for points[0, count) of one
// chain, in order, and their keys (null for a group without them).
template <class S>
concept FernBlockSink = requires(S sink, const fern::FernPoint* points, const std::uint32_t* keys) {
  sink(points, keys, std::size_t{});
};

// Hands `sink` the points of the groups taken from `pool`, a block of a chain at a time, until no
// group is left that another thread does not hold; each chain's points in their order. Between
// blocks it asks keep_going(points drawn so far by this call), and stops when that is false;
// returns whether it went on to the end. Threads drawing from one pool at once each give it a sink
// of their own.
template <FernBlockSink Sink, class KeepGoing>
requires std::predicate<KeepGoing&, std::uint64_t>
bool DrawFernBlocks(ChainPool<FernChainGroup>& pool, Sink&& sink, KeepGoing&& keep_going) {
  // The chains' blocks a few points apart from a multiple of 4 KiB, so that their loads and
  // stores neither share cache sets nor seem to alias.
  constexpr std::size_t kStride = fern::kChainBlock + 5;
  constexpr std::size_t kKeyStride = fern::kChainBlock + 19;
  constexpr std::size_t kLanes = FernChainGroup::kMaxChains;
  std::vector<fern::FernPoint> points(kLanes * kStride);
  std::vector<std::uint32_t> keys(kLanes * kKeyStride);
  std::array<std::size_t, kLanes> counts;
  std::uint64_t drawn = 0;
  while (std::unique_ptr<FernChainGroup> group = pool.Take()) {
    std::array<fern::FernPoint*, kLanes> out;
    std::array<std::uint32_t*, kLanes> keys_of;
    for (std::size_t c = 0; c < kLanes; ++c) {
      out[c] = points.data() + c * kStride;
      keys_of[c] = keys.data() + c * kKeyStride;
    }
    const std::size_t size = group->Size();
    const std::span<std::uint32_t* const> key_outputs =
        group->Keyed() ? std::span<std::uint32_t* const>(keys_of.data(), size)
                       : std::span<std::uint32_t* const>();
    for (std::uint64_t segment = 0; segment < FernChainGroup::kSegmentPoints;
         segment += fern::kChainBlock) {
      if (!group->Next(fern::kChainBlock, {out.data(), size}, counts, key_outputs)) break;
      for (std::size_t c = 0; c < size; ++c) {
        sink(static_cast<const fern::FernPoint*>(out[c]),
             group->Keyed() ? static_cast<const std::uint32_t*>(keys_of[c]) : nullptr, counts[c]);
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

// The same, each point's pixel by `geometry` to `sink`.
template <class Sink, class KeepGoing>
requires std::invocable<Sink&, fern::PixelPosition> && std::predicate<KeepGoing&, std::uint64_t>
bool DrawFernGroups(const fern::DrawingGeometry& geometry, ChainPool<FernChainGroup>& pool,
                    Sink&& sink, KeepGoing&& keep_going) {
  return DrawFernBlocks(
      pool,
      [&](const fern::FernPoint* points, const std::uint32_t*, std::size_t count) {
        geometry.PixelsFor({points, count}, sink);
      },
      keep_going);
}

}  // namespace render
