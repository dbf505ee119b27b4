// The generator of every drawing: MT19937, its outputs as reals and in blocks.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/block_generator.hpp"
#include "base/random_real.hpp"

namespace base {
namespace {

constexpr double kStep = 0x1p-32;  // the spacing of the random reals

TEST(RandomReal, MatchesTheReferenceGenerator) {
  std::mt19937 reference;
  reference.discard(9999);
  EXPECT_EQ(reference(), 4123659995u);  // the C++ standard's check value

  // Made without a seed, so its default must be that of std::mt19937; the 10,000th real is then
  // the check value times 2^-32.
  RandomReal source;
  for (int i = 0; i < 9999; ++i) source.Next();
  EXPECT_EQ(source.Next(), 4123659995.0 * kStep);
}

TEST(RandomReal, ReseedingRepeatsTheSequence) {
  RandomReal a(12345);
  RandomReal b(99);
  for (int i = 0; i < 1000; ++i) b.Next();
  // b stands 1000 outputs into another sequence, so reseeding must drop its position as well as
  // its state.
  b.Reseed(12345);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.Next(), b.Next()) << i;
}

TEST(RandomReal, RealsStayBelowOne) {
  RandomReal source(7);
  for (int i = 0; i < 100000; ++i) {
    const double r = source.Next();
    ASSERT_GE(r, 0.0);
    // The largest output, 2^32 - 1, gives exactly 1 - 2^-32.
    ASSERT_LE(r, 1.0 - kStep);
    ASSERT_EQ(r / kStep, std::floor(r / kStep));
  }
}

TEST(BlockGenerator, GivesTheReferenceGeneratorsOutputsInPiecesOfAnySize) {
  // Sizes around 624, the generator's state size in words, and around twice that. They add up to
  // 9377 = 15 * 624 + 17, so each round starts 17 outputs further into a block than the one
  // before.
  const std::vector<std::size_t> pieces = {1, 623, 624, 625, 2, 1247, 1248, 7, 5000};
  for (std::uint32_t seed : {0u, 1u, 5489u, 20261222u, 4294967295u}) {
    SCOPED_TRACE(seed);
    std::mt19937 reference(seed);
    BlockGenerator generator(seed);
    std::vector<std::uint32_t> out;
    for (std::size_t round = 0; round < 8; ++round) {
      for (std::size_t piece : pieces) {
        out.resize(piece);
        generator.Fill(out.data(), piece);
        for (std::uint32_t u : out) ASSERT_EQ(u, reference());
      }
    }
  }
}

}  // namespace
}  // namespace base
