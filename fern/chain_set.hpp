#pragma once
// A picture drawn as several independent chains: chain i (from 0) starts at the fern's start
// point with the seed (seed + i) mod 2^32 and draws points / chains points, the first
// points mod chains of them one more. Its picture is the union of the chains' pictures.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fern/fern_chain.hpp"
#include "fern/fern_drawing.hpp"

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

// Hands `sink` the pixel of every point of the chains [first, last) of `set`, each chain's points
// in their order, the chains' interleaved. Holds no state beyond the call, so that threads may
// draw disjoint ranges of one set at once, each into a sink of its own.
template <class Sink>
requires std::invocable<Sink&, PixelPosition>
void DrawChains(const DrawingGeometry& geometry, const ChainSet& set, std::uint32_t first,
                std::uint32_t last, Sink&& sink) {
  std::vector<FernChain> group;
  group.reserve(kMaxInterleaved);
  std::vector<FernPoint> points(kMaxInterleaved * kChainBlock);
  std::array<FernPoint*, kMaxInterleaved> out;
  for (std::size_t c = 0; c < kMaxInterleaved; ++c) out[c] = points.data() + c * kChainBlock;
  const auto plot = [&](std::size_t chain, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) sink(geometry.PixelFor(out[chain][i]));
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
    }
    for (std::uint32_t c = 0; c < size; ++c) {
      const auto rest = static_cast<std::size_t>(set.PointsOf(begin + c) - common);
      group[c].Next({out[c], rest});
      plot(c, rest);
    }
    begin += size;
  }
}

}  // namespace fern
