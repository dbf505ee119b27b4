#include "fern/fern_chain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <thread>
#include <vector>

#include "base/random_real.hpp"
#include "fern/engine/fast_chains.hpp"
#include "fern/engine/two_thread_chain.hpp"
#include "fern/engine/x87_chain.hpp"
#include "fern/fern_iteration.hpp"
#include "fern/map_table.hpp"

namespace fern {
namespace {

// Points compared by their bits, so that +0 and -0 differ.
struct PointBits {
  std::uint64_t x, y;
  friend bool operator==(const PointBits&, const PointBits&) = default;
};
PointBits BitsOf(FernPoint p) {
  return {std::bit_cast<std::uint64_t>(p.x), std::bit_cast<std::uint64_t>(p.y)};
}

// The orbit as NextFernPoint and the random source give it, one point at a time.
std::vector<FernPoint> PlainOrbit(std::uint32_t seed, std::size_t count,
                                  FernPoint start = kFernStart) {
  base::RandomReal random(seed);
  std::vector<FernPoint> points(count);
  FernPoint p = start;
  for (FernPoint& q : points) q = p = NextFernPoint(p, random.Next());
  return points;
}

// How a chain's next points are asked for: the block chain's own, or the engine's fast path.
enum class Path { kBlockChain, kFast };

// The chain's orbit, asked for in pieces of the given sizes, cycled.
std::vector<FernPoint> ChainOrbit(FernChain& chain, std::size_t count,
                                  const std::vector<std::size_t>& pieces,
                                  Path path = Path::kBlockChain) {
  std::vector<FernPoint> points(count);
  for (std::size_t done = 0, i = 0; done < count; ++i) {
    const std::size_t piece = std::min(pieces[i % pieces.size()], count - done);
    if (path == Path::kFast) {
      AdvanceFast(chain, {points.data() + done, piece});
    } else {
      chain.Next({points.data() + done, piece});
    }
    done += piece;
  }
  return points;
}

// The index of the first point whose bits differ, or count when none does.
std::size_t FirstDifference(const std::vector<FernPoint>& a, const std::vector<FernPoint>& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (BitsOf(a[i]) != BitsOf(b[i])) return i;
  }
  return std::min(a.size(), b.size());
}

// The first seed whose first output picks `map`.
std::uint32_t SeedStartingWithMap(int map) {
  std::uint32_t seed = 0;
  while (FernMapForOutput(std::mt19937(seed)()) != map) ++seed;
  return seed;
}

// The map chosen from the generator's output in integers, against the choice by the random real in
// extended arithmetic, for every one of the 2^32 outputs (in parallel, to take a second or two).
TEST(FernMapForOutput, AgreesWithTheChoiceByTheRandomRealForEveryOutput) {
  constexpr unsigned kThreads = 8;
  std::vector<std::uint64_t> mismatches(kThreads);
  std::vector<std::uint64_t> first_mismatch(kThreads, ~std::uint64_t{0});
  std::vector<std::thread> threads;
  constexpr std::uint64_t kAll = std::uint64_t{1} << 32;
  for (unsigned t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::uint64_t begin = kAll / kThreads * t, end = kAll / kThreads * (t + 1);
      for (std::uint64_t u = begin; u < end; ++u) {
        const auto output = static_cast<std::uint32_t>(u);
        if (FernMapForOutput(output) != FernMapFor(static_cast<double>(output) * 0x1p-32)) {
          if (mismatches[t]++ == 0) first_mismatch[t] = u;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (unsigned t = 0; t < kThreads; ++t) {
    EXPECT_EQ(mismatches[t], 0u) << "first at output " << first_mismatch[t];
  }
}

TEST(FernChain, GivesThePlainOrbitToTheBitOverLongRunsInPiecesOfAnySize) {
  const struct {
    std::uint32_t seed;
    std::size_t points;
    std::vector<std::size_t> pieces;
  } cases[] = {
      {1, 3'000'000, {kChainBlock}},
      {0, 2'000'000, {1, 511, 512, 513, 1023, 100'000}},
      {5489, 1'000'000, {7}},
      {4294967295u, 2'000'000, {400'000}},
      {20261222, 1'000'000, {kChainBlock - 1, kChainBlock + 1}},
  };
  for (const auto& c : cases) {
    const std::vector<FernPoint> plain = PlainOrbit(c.seed, c.points);
    for (const Path path : {Path::kBlockChain, Path::kFast}) {
      SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", path " << int(path));
      FernChain chain(c.seed);
      const std::vector<FernPoint> ours = ChainOrbit(chain, c.points, c.pieces, path);
      EXPECT_EQ(FirstDifference(ours, plain), c.points);
      EXPECT_EQ(BitsOf(chain.Point()), BitsOf(plain.back()));
    }
  }
}

// A start outside the fern with y < 0, where the stem map's zero x takes its sign from the
// products (-0 + -0) in the single form of the maps, but is +0 in NextFernPoint.
TEST(FernChain, FallsBackToThePlainPathWhereTheStemMapWouldGiveNegativeZero) {
  const std::uint32_t seed = SeedStartingWithMap(4);
  for (FernPoint start : {FernPoint{-1.0, -1.0}, FernPoint{-0.0, -0.0}, FernPoint{-2.0, -0.0}}) {
    for (const Path path : {Path::kBlockChain, Path::kFast}) {
      SCOPED_TRACE(testing::Message() << start.x << ", path " << int(path));
      FernChain chain(seed, start);
      const std::vector<FernPoint> ours = ChainOrbit(chain, 3 * kChainBlock, {kChainBlock}, path);
      const std::vector<FernPoint> plain = PlainOrbit(seed, 3 * kChainBlock, start);
      EXPECT_FALSE(std::signbit(plain[0].x));
      EXPECT_EQ(FirstDifference(ours, plain), ours.size());
    }
  }
}

// Starts whose first steps land at the ends of the double range: results below the normal
// doubles, where a 53-bit register value and the double stored from it differ, and the largest
// doubles. The chain must go on from the stored double there, as the plain path does.
TEST(FernChain, GivesThePlainOrbitAtTheEndsOfTheDoubleRange) {
  constexpr double kMin = std::numeric_limits<double>::min();
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  const FernPoint starts[] = {
      {1.1 * kMin, 0.0},  {kMin, kMin},  {3 * kTiny, 0.0}, {0.0, 6.2 * kMin},
      {0.0, 6.25 * kMin}, {0.0, 1e-300}, {0.0, kTiny},     {kMax, kMax},
      {-kMax, kMax},      {kMax, -0.0},  {1e-310, 1e-310}, {-1.1 * kMin, 2 * kMin},
  };
  for (int map = 1; map <= 4; ++map) {
    const std::uint32_t seed = SeedStartingWithMap(map);
    for (const FernPoint start : starts) {
      for (const Path path : {Path::kBlockChain, Path::kFast}) {
        SCOPED_TRACE(testing::Message() << "map " << map << " start " << start.x << ", " << start.y
                                        << ", path " << int(path));
        FernChain chain(seed, start);
        const std::vector<FernPoint> ours = ChainOrbit(chain, 2 * kChainBlock, {kChainBlock}, path);
        EXPECT_EQ(FirstDifference(ours, PlainOrbit(seed, ours.size(), start)), ours.size());
      }
    }
  }
}

// The single form of the maps that the chains compute, x' = a x + b y and y' = c x + d y + f
// with the table's extended coefficients, is NextFernPoint to the bit except where the stem-map
// check says it is not: over zeros of both signs, negative and tiny and huge coordinates.
TEST(ExtendedMaps, AreNextFernPointTermByTermSaveWhereTheStemMapCheckSays) {
  const double values[] = {0.0,     -0.0,  1.0,    -1.0,   0.3,  -2.9,  10.5, 1e-300,
                           -1e-300, 1e300, -1e300, 5e-324, 0.84, 1.645, 3.33, -3.46};
  const std::uint32_t outputs[] = {0,
                                   kFernMapLimits[0],
                                   kFernMapLimits[0] + 1,
                                   kFernMapLimits[1],
                                   kFernMapLimits[1] + 1,
                                   kFernMapLimits[2],
                                   kFernMapLimits[2] + 1,
                                   4294967295u};
  int differences = 0;
  for (double x : values) {
    for (double y : values) {
      for (std::uint32_t u : outputs) {
        const ExtendedMap& m = ExtendedMapFor(u);
        const long double lx = x, ly = y;
        const FernPoint single{static_cast<double>(m.a * lx + m.b * ly),
                               static_cast<double>(m.c * lx + m.d * ly + m.f)};
        const FernPoint plain = PlainStep({x, y}, u);
        const bool differs = BitsOf(single) != BitsOf(plain);
        differences += differs;
        if (differs) {
          EXPECT_TRUE(StemMapNeedsPlainStep({x, y}, u)) << x << ", " << y << " output " << u;
        }
        if (!StemMapNeedsPlainStep({x, y}, u)) {
          EXPECT_FALSE(differs) << x << ", " << y << " output " << u;
        }
      }
    }
  }
  EXPECT_GT(differences, 0) << "the stem map's negative zero did not show";
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
TEST(FernChain, RunsOnTheX87ChainOnThisProcessor) {
  EXPECT_TRUE(HasX87Chain());
}
#endif

// In one run or two after each other, which go on from where the first left the chain.
TEST(RunChainOnTwoThreads, HandsOverThePlainOrbitInOrder) {
  for (std::uint64_t points : {0u, 1u, 4095u, 4096u, 4097u, 300'001u}) {
    for (const std::uint64_t first_run : {points, points / 3}) {
      SCOPED_TRACE(testing::Message() << points << " points, " << first_run << " at first");
      std::vector<FernPoint> taken;
      const auto take = [&](std::span<const FernPoint> block) {
        taken.insert(taken.end(), block.begin(), block.end());
        return true;
      };
      FernChain chain(77);
      EXPECT_TRUE(RunChainOnTwoThreads(chain, first_run, take));
      EXPECT_TRUE(RunChainOnTwoThreads(chain, points - first_run, take));
      ASSERT_EQ(taken.size(), points);
      EXPECT_EQ(FirstDifference(taken, PlainOrbit(77, points)), points);
    }
  }
}

TEST(RunChainOnTwoThreads, StopsWhenTheTakerSaysSoOrThrows) {
  int blocks = 0;
  std::uint64_t points = 0;
  FernChain chain(5), other(5);
  EXPECT_FALSE(RunChainOnTwoThreads(chain, 1'000'000, [&](std::span<const FernPoint> block) {
    points += block.size();
    return ++blocks < 3;
  }));
  EXPECT_EQ(blocks, 3);
  EXPECT_LT(points, 1'000'000u);
  EXPECT_THROW(
      RunChainOnTwoThreads(other, 1'000'000, [](std::span<const FernPoint>) -> bool { throw 42; }),
      int);
}

TEST(FernChain, InterleavedChainsEachGiveTheirOwnOrbit) {
  for (std::size_t count : {1u, 3u, 8u}) {
    SCOPED_TRACE(count);
    std::vector<FernChain> chains;
    for (std::uint32_t c = 0; c < count; ++c) chains.emplace_back(4294967290u + c);
    constexpr std::size_t kPoints = 3 * kChainBlock + 17;
    std::vector<std::vector<FernPoint>> out(count, std::vector<FernPoint>(kPoints));
    std::vector<FernPoint*> targets;
    for (auto& o : out) targets.push_back(o.data());
    AdvanceInterleaved(chains, 100, targets);
    for (FernPoint*& t : targets) t += 100;
    AdvanceInterleaved(chains, kPoints - 100, targets);
    for (std::uint32_t c = 0; c < count; ++c) {
      EXPECT_EQ(FirstDifference(out[c], PlainOrbit(4294967290u + c, kPoints)), kPoints) << c;
    }
  }
}

// Interleaved chains from starts off the fern, each beside chains on it: at the ends of the double
// range, and with a negative y where the stem map must fall back to the plain path, for a chain
// whose first step takes each of the maps. Every chain still gives its own orbit.
TEST(FernChain, InterleavedChainsFromStartsOffTheFernEachGiveTheirOwnOrbit) {
  constexpr double kMin = std::numeric_limits<double>::min();
  constexpr double kMax = std::numeric_limits<double>::max();
  const FernPoint starts[] = {{-1.0, -1.0}, {-0.0, -0.0},  {-2.0, -0.0}, {1.1 * kMin, 0.0},
                              {kMin, kMin}, {0.0, 1e-300}, {kMax, kMax}, {1e-310, -1e-310}};
  constexpr std::size_t kPoints = 2 * kChainBlock + 3;
  for (int map = 1; map <= 4; ++map) {
    for (auto [lanes, first_start] : {std::pair<std::size_t, std::size_t>{2, 0}, {7, 1}, {8, 4}}) {
      SCOPED_TRACE(testing::Message() << "map " << map << ", " << lanes << " chains");
      const std::uint32_t seed = SeedStartingWithMap(map);
      // Every other chain on the fern with a seed of its own, so that the steps mix the maps.
      const auto seed_of = [&](std::size_t c) {
        return seed + static_cast<std::uint32_t>((c % 2) * (c + 1));
      };
      const auto start_of = [&](std::size_t c) {
        return c % 2 == 0 ? starts[(first_start + c / 2) % std::size(starts)] : kFernStart;
      };
      std::vector<FernChain> chains;
      for (std::size_t c = 0; c < lanes; ++c) chains.emplace_back(seed_of(c), start_of(c));
      std::vector<std::vector<FernPoint>> out(lanes, std::vector<FernPoint>(kPoints));
      std::vector<FernPoint*> targets;
      for (auto& o : out) targets.push_back(o.data());
      AdvanceInterleaved(chains, kPoints, targets);
      for (std::size_t c = 0; c < lanes; ++c) {
        EXPECT_EQ(FirstDifference(out[c], PlainOrbit(seed_of(c), kPoints, start_of(c))), kPoints)
            << "chain " << c;
      }
    }
  }
}

}  // namespace
}  // namespace fern
