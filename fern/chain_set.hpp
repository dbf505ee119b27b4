#pragma once
// A picture drawn as several independent chains: chain i (from 0) starts at the fern's start
// point with the seed (seed + i) mod 2^32 and draws points / chains points, the first
// points mod chains of them one more. Its picture is the union of the chains' pictures.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fern/fern_chain.hpp"
#include "fern/fern_drawing.hpp"
#include "fern/two_thread_chain.hpp"

namespace fern {

struct ChainSet {
  std::uint32_t seed;
  std::uint64_t points;
  std::uint32_t chains;  // at least 1

  std::uint32_t SeedOf(std::uint32_t chain) const { return seed + chain; }
  std::uint64_t PointsOf(std::uint32_t chain) const {
    return points / chains + (chain < points % chains ? 1 : 0);
  }
};

// Whether a chain drawn alone may have a second thread compute the chain while the calling thread
// makes its generator outputs and pixels.
enum class SideThread { kNone, kAllowed };

// Hands `sink` the pixel of every point of the chains [first, last) of `set`, each chain's points
// in their order, the chains' interleaved, on the calling thread. Between blocks of points it asks
// keep_going(points drawn so far), and stops when that is false; returns whether every point was
// drawn. Holds no state beyond the call, so that threads may draw disjoint ranges of one set at
// once, each into a sink of its own.
template <class Sink, class KeepGoing>
requires std::invocable<Sink&, PixelPosition> && std::predicate<KeepGoing&, std::uint64_t>
bool DrawChains(const DrawingGeometry& geometry, const ChainSet& set, std::uint32_t first,
                std::uint32_t last, Sink&& sink, KeepGoing&& keep_going,
                SideThread side_thread = SideThread::kNone) {
  std::uint64_t drawn = 0;
  if (side_thread == SideThread::kAllowed && last - first == 1) {
    return RunChainOnTwoThreads(set.SeedOf(first), set.PointsOf(first),
                                [&](std::span<const FernPoint> points) {
                                  geometry.PixelsFor(points, sink);
                                  drawn += points.size();
                                  return keep_going(drawn);
                                });
  }
  std::vector<FernChain> group;
  group.reserve(kMaxInterleaved);
  // The chains' blocks a few points apart from a multiple of 4 KiB, so that their loads and
  // stores neither share cache sets nor seem to alias.
  constexpr std::size_t kStride = kChainBlock + 5;
  std::vector<FernPoint> points(kMaxInterleaved * kStride);
  std::array<FernPoint*, kMaxInterleaved> out;
  for (std::size_t c = 0; c < kMaxInterleaved; ++c) out[c] = points.data() + c * kStride;
  const auto plot = [&](std::size_t chain, std::size_t count) {
    geometry.PixelsFor({out[chain], count}, sink);
    drawn += count;
  };

  for (std::uint32_t begin = first; begin < last;) {
    const auto size =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(kMaxInterleaved, last - begin));
    group.clear();
    for (std::uint32_t c = 0; c < size; ++c) group.emplace_back(set.SeedOf(begin + c));
    // The chains of a group differ by one point at most: the shortest length together, then each
    // chain's rest alone.
    const std::uint64_t common = set.PointsOf(begin + size - 1);
    for (std::uint64_t done = 0; done < common;) {
      const auto count =
          static_cast<std::size_t>(std::min<std::uint64_t>(kChainBlock, common - done));
      FernChain::NextInterleaved(group, count, {out.data(), size});
      for (std::uint32_t c = 0; c < size; ++c) plot(c, count);
      done += count;
      if (!keep_going(drawn)) return false;
    }
    for (std::uint32_t c = 0; c < size; ++c) {
      const auto rest = static_cast<std::size_t>(set.PointsOf(begin + c) - common);
      group[c].Next({out[c], rest});
      plot(c, rest);
    }
    begin += size;
  }
  return true;
}

template <class Sink>
requires std::invocable<Sink&, PixelPosition>
void DrawChains(const DrawingGeometry& geometry, const ChainSet& set, std::uint32_t first,
                std::uint32_t last, Sink&& sink) {
  DrawChains(geometry, set, first, last, sink, [](std::uint64_t) { return true; });
}

}  // namespace fern
