/*
 * Checks how a total of points is split over chains and how each chain's seed follows from the
 * first.
 */
#include "base/chain_share.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace base {
namespace {

TEST(ChainShare, SeedsAndSharesOfSeveralChains) {
  EXPECT_EQ((ChainShare{5, 0, 1}.SeedOf(0)), 5u);
  // Seeds wrap at 32 bits: 0xFFFFFFFF + 2 gives 1.
  EXPECT_EQ((ChainShare{0xFFFFFFFFu, 0, 3}.SeedOf(2)), 1u);
  const struct {
    std::uint64_t total;
    std::uint32_t chains;
    std::vector<std::uint64_t> counts;
  } cases[] = {
      {10, 3, {4, 3, 3}}, {2, 4, {1, 1, 0, 0}}, {400'000, 1, {400'000}}, {9, 3, {3, 3, 3}}};
  for (const auto& c : cases) {
    for (std::uint32_t i = 0; i < c.chains; ++i) {
      // The remainder goes one each to the first chains: 10 over 3 is 4, 3, 3.
      EXPECT_EQ((ChainShare{0, c.total, c.chains}.PointsOf(i)), c.counts[i])
          << c.total << "/" << c.chains;
    }
  }
}

}  // namespace
}  // namespace base
