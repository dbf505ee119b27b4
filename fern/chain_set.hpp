#pragma once
// The drawing of a set of chains (see chain_lengths.hpp): every point's pixel handed to a sink,
// on one thread or, through a ChainPool, on several at once.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/chain_share.hpp"
#include "fern/chain_pool.hpp"
#include "fern/fern_chain.hpp"
#include "fern/fern_drawing.hpp"
#include "fern/two_thread_chain.hpp"

namespace fern {

// Whether a chain drawn alone may have a second thread compute the chain while the calling thread
// makes its generator outputs and pixels.
enum class SideThread { kNone, kAllowed };

// Hands `sink` the pixel of every point of the groups taken from `pool`, until no group is left
// that another thread does not hold; each chain's points in their order, the chains' interleaved.
// Between blocks of points it asks keep_going(points drawn so far by this call), and stops when
// that is false; returns whether it went on to the end. Threads drawing from one pool at once
// each give it a sink of their own.
template <class Sink, class KeepGoing>
requires std::invocable<Sink&, PixelPosition> && std::predicate<KeepGoing&, std::uint64_t>
bool DrawPooledChains(const DrawingGeometry& geometry, ChainPool& pool, Sink&& sink,
                      KeepGoing&& keep_going) {
  // The chains' blocks a few points apart from a multiple of 4 KiB, so that their loads and
  // stores neither share cache sets nor seem to alias.
  constexpr std::size_t kStride = kChainBlock + 5;
  std::vector<FernPoint> points(kMaxInterleaved * kStride);
  std::array<FernPoint*, kMaxInterleaved> out;
  for (std::size_t c = 0; c < kMaxInterleaved; ++c) out[c] = points.data() + c * kStride;
  std::array<std::size_t, kMaxInterleaved> counts;
  std::uint64_t drawn = 0;
  while (std::unique_ptr<ChainGroup> group = pool.Take()) {
    const std::size_t size = group->Size();
    for (std::uint64_t segment = 0; segment < ChainPool::kSegmentPoints; segment += kChainBlock) {
      if (!group->Next(kChainBlock, {out.data(), size}, counts)) break;
      for (std::size_t c = 0; c < size; ++c) {
        geometry.PixelsFor({out[c], counts[c]}, sink);
        drawn += counts[c];
      }
      if (!keep_going(drawn)) return false;
    }
    pool.Give(std::move(group));
  }
  return true;
}

// Hands `sink` the pixel of every point of the chains [first, last) of `set`, on the calling
// thread (and, for a lone chain where side_thread allows, a second thread for its arithmetic), as
// DrawPooledChains does. Holds no state beyond the call, so that threads may draw disjoint ranges
// of one set at once, each into a sink of its own.
template <class Sink, class KeepGoing>
requires std::invocable<Sink&, PixelPosition> && std::predicate<KeepGoing&, std::uint64_t>
bool DrawChains(const DrawingGeometry& geometry, const base::ChainShare& set, std::uint32_t first,
                std::uint32_t last, Sink&& sink, KeepGoing&& keep_going,
                SideThread side_thread = SideThread::kNone) {
  if (side_thread == SideThread::kAllowed && last - first == 1) {
    std::uint64_t drawn = 0;
    return RunChainOnTwoThreads(set.SeedOf(first), set.PointsOf(first),
                                [&](std::span<const FernPoint> points) {
                                  geometry.PixelsFor(points, sink);
                                  drawn += points.size();
                                  return keep_going(drawn);
                                });
  }
  ChainPool pool(set, first, last, 1);
  return DrawPooledChains(geometry, pool, sink, keep_going);
}

template <class Sink>
requires std::invocable<Sink&, PixelPosition>
void DrawChains(const DrawingGeometry& geometry, const base::ChainShare& set, std::uint32_t first,
                std::uint32_t last, Sink&& sink) {
  DrawChains(geometry, set, first, last, sink, [](std::uint64_t) { return true; });
}

}  // namespace fern
