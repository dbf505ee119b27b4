#pragma once
// A picture drawn as several independent chains: chain i (from 0) starts at the fern's start
// point with the seed (seed + i) mod 2^32 and draws points / chains points, the first
// points mod chains of them one more. Its picture is the union of the chains' pictures.

#include <cstdint>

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

}  // namespace fern
