#pragma once
// A picture drawn as several independent chains: chain i (from 0) has the seed (seed + i) mod 2^32
// and draws points / chains points, the first points mod chains of them one more. The picture is
// the union of the chains' pictures, so a picture of more points is its chains drawn further.

#include <cstdint>

namespace base {

struct ChainShare {
  std::uint32_t seed;
  std::uint64_t points;
  std::uint32_t chains;  // at least 1

  std::uint32_t SeedOf(std::uint32_t chain) const { return seed + chain; }
  std::uint64_t PointsOf(std::uint32_t chain) const {
    return points / chains + (chain < points % chains ? 1 : 0);
  }
};

}  // namespace base
