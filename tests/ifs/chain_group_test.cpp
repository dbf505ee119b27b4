#include "ifs/chain_group.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ifs/chain.hpp"
#include "ifs/definition_file.hpp"
#include "ifs/definition_file_reader.hpp"
#include "ifs/error.hpp"
#include "ifs/group_steps.hpp"
#include "ifs/map_choice.hpp"

namespace ifs {
namespace {

std::vector<Entry> Fixture(const std::string& name) {
  const std::string path = std::string(IFS_FIXTURES) + "/" + name;
  return ParseDefinitionFile(ReadDefinitionFile(path), path);
}

Entry Parse(const char* text) {
  return ParseDefinitionFile(text, "t.ifs").front();
}

// An entry of `maps` random contractions whose coefficients no double holds (a third of a
// double), with random weights, some of them zero.
Entry RandomEntry(Dimensions dimensions, std::size_t maps, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> coefficient(-0.9, 0.9);
  Entry entry{"random", dimensions, MapList(dimensions), 1, ""};
  const int d = dimensions == Dimensions::k3D ? 3 : 2;
  for (std::size_t m = 0; m < maps; ++m) {
    AffineMap map{};
    for (int k = 0; k < d; ++k) {
      for (int j = 0; j < d; ++j) map.linear[k][j] = coefficient(generator) / 3.0L;
      map.translation[k] = coefficient(generator) * 3 / 7.0L;
    }
    map.weight = generator() % 8 == 0 ? 0 : (coefficient(generator) + 1) / maps;
    entry.maps.push_back(map);
  }
  return entry;
}

std::uint64_t Bits(double v) {
  return std::bit_cast<std::uint64_t>(v);
}

// A chain's points as Chain plots them, with their maps.
struct Plotted {
  std::vector<Point> points;
  std::vector<std::size_t> maps;
  void operator()(Point p, std::size_t map) {
    points.push_back(p);
    maps.push_back(map);
  }
};

Plotted PlainChain(const Entry& entry, std::uint32_t seed, std::size_t count) {
  Chain chain(entry, seed);
  Plotted plotted;
  chain.Plot(count, plotted);
  return plotted;
}

// The z of each point of a 3D chain, worked out step by step from the generator and the choice
// of map: Chain keeps it to itself. Its x and y are checked against Chain's.
std::vector<double> PlainZ(const Entry& entry, std::uint32_t seed, std::size_t count,
                           const Plotted& plain) {
  std::vector<long double> weights;
  for (const AffineMap& map : entry.maps) weights.push_back(map.weight);
  const MapChoice choice(weights);
  base::RandomReal random(seed);
  double x = 0, y = 0, z = 0;
  std::vector<double> zs;
  for (std::size_t step = 0; step < kUnplottedPoints + count; ++step) {
    const AffineMap& m = entry.maps[choice.For(random.Next())];
    const long double lx = x, ly = y, lz = z;
    x = static_cast<double>(m.linear[0][0] * lx + m.linear[0][1] * ly + m.linear[0][2] * lz +
                            m.translation[0]);
    y = static_cast<double>(m.linear[1][0] * lx + m.linear[1][1] * ly + m.linear[1][2] * lz +
                            m.translation[1]);
    z = static_cast<double>(m.linear[2][0] * lx + m.linear[2][1] * ly + m.linear[2][2] * lz +
                            m.translation[2]);
    if (step >= kUnplottedPoints) {
      const std::size_t i = step - kUnplottedPoints;
      EXPECT_EQ(Bits(x), Bits(plain.points[i].x));
      EXPECT_EQ(Bits(y), Bits(plain.points[i].y));
      zs.push_back(z);
    }
  }
  return zs;
}

// Each chain's points from a group, asked for in pieces of the given sizes, cycled.
struct GroupPoints {
  std::vector<std::vector<double>> coordinates;
  std::vector<std::vector<std::uint32_t>> maps;
};
GroupPoints FromGroup(ChainGroup& group, std::size_t count,
                      const std::vector<std::size_t>& pieces) {
  const std::size_t d = group.Dimensions();
  GroupPoints result{
      std::vector<std::vector<double>>(group.Size(), std::vector<double>(count * d)),
      std::vector<std::vector<std::uint32_t>>(group.Size(), std::vector<std::uint32_t>(count))};
  for (std::size_t done = 0, p = 0; done < count; ++p) {
    const std::size_t piece = std::min(pieces[p % pieces.size()], count - done);
    std::vector<ChainGroup::Output> out;
    for (std::size_t c = 0; c < group.Size(); ++c) {
      out.push_back({result.coordinates[c].data() + done * d, result.maps[c].data() + done});
    }
    group.Next(piece, out);
    done += piece;
  }
  return result;
}

// The first point of chain c whose bits or map differ from Chain's, or count.
std::size_t FirstDifference(const Entry& entry, std::uint32_t seed, const GroupPoints& group,
                            std::size_t c, std::size_t count) {
  const Plotted plain = PlainChain(entry, seed, count);
  const bool three_d = entry.dimensions == Dimensions::k3D;
  const std::vector<double> zs =
      three_d ? PlainZ(entry, seed, count, plain) : std::vector<double>{};
  const std::size_t d = three_d ? 3 : 2;
  for (std::size_t i = 0; i < count; ++i) {
    const double* ours = &group.coordinates[c][i * d];
    if (Bits(ours[0]) != Bits(plain.points[i].x) || Bits(ours[1]) != Bits(plain.points[i].y) ||
        group.maps[c][i] != plain.maps[i] || (three_d && Bits(ours[2]) != Bits(zs[i]))) {
      return i;
    }
  }
  return count;
}

void ExpectChainsPoints(const Entry& entry, std::uint32_t first_seed, std::size_t size,
                        std::size_t count, const std::vector<std::size_t>& pieces) {
  std::vector<std::uint32_t> seeds;
  for (std::size_t c = 0; c < size; ++c)
    seeds.push_back(first_seed + static_cast<std::uint32_t>(c));
  ChainGroup group(entry, seeds);
  const GroupPoints points = FromGroup(group, count, pieces);
  for (std::size_t c = 0; c < size; ++c) {
    EXPECT_EQ(FirstDifference(entry, seeds[c], points, c, count), count)
        << "chain " << c << " of " << size;
  }
}

TEST(ChainGroup, GivesEachChainsPointsAndMapsForEveryGroupSizeAndPieceSize) {
  std::vector<Entry> entries = Fixture("classic.ifs");
  entries.push_back(Fixture("pyramid.ifs").front());
  entries.push_back(Parse("one { 0.5 0.1 -0.2 0.5 0.25 0.1 1 }"));
  entries.push_back(Parse("one3 (3D) { 0.3 0.1 0.2  -0.1 0.4 0.1  0.2 -0.3 0.3  1 2 3  1 }"));
  // Zeros of both signs, whose signs the sums must keep.
  entries.push_back(
      Parse("zeros { -0.5 0 -0 -0.5 -0 -0 0.5  0 -0 -0 0 -0 0 0.3  0 0 0 -0 0 -0 0.2 }"));
  // Coefficients beyond the doubles' range, which no pair of doubles holds.
  entries.push_back(Parse("tiny { 1e-4000 0.5 0.5 -0.25 1e-4000 0.5 1 }"));
  entries.push_back(RandomEntry(Dimensions::k2D, 300, 1));
  entries.push_back(RandomEntry(Dimensions::k3D, 100, 2));
  entries.push_back(RandomEntry(Dimensions::k2D, 4096, 3));
  const std::vector<std::size_t> pieces = {1, 7, 511, 512, 513, 1000, 2, 3};
  for (const Entry& entry : entries) {
    for (std::size_t size = 1; size <= ChainGroup::kMaxChains; ++size) {
      SCOPED_TRACE(entry.name + ", " + std::to_string(size) + " chains");
      ExpectChainsPoints(entry, 1000 * static_cast<std::uint32_t>(size), size, 2600, pieces);
    }
  }
}

// Pieces where each chain takes a number of points of its own, none at times: each chain's points
// are still Chain's, however far the others have gone.
TEST(ChainGroup, GivesEachChainItsOwnNumberOfPointsInAPiece) {
  for (const Entry& entry : {Fixture("classic.ifs")[1], RandomEntry(Dimensions::k3D, 6, 8)}) {
    SCOPED_TRACE(entry.name);
    const std::vector<std::uint32_t> seeds = {3, 1, 4, 1, 5, 9, 2, 6};
    ChainGroup group(entry, seeds);
    const std::size_t d = group.Dimensions();
    constexpr std::size_t kPieces = 12;
    std::vector<std::vector<std::size_t>> counts(kPieces, std::vector<std::size_t>(seeds.size()));
    std::vector<std::size_t> totals(seeds.size());
    for (std::size_t p = 0; p < kPieces; ++p) {
      for (std::size_t c = 0; c < seeds.size(); ++c) {
        counts[p][c] = (p * 7 + c * 13) % 5 == 0 ? 0 : (p * 389 + c * 131) % 1100;
        totals[c] += counts[p][c];
      }
    }
    GroupPoints points;
    for (std::size_t c = 0; c < seeds.size(); ++c) {
      points.coordinates.emplace_back(totals[c] * d);
      points.maps.emplace_back(totals[c]);
    }
    std::vector<std::size_t> done(seeds.size());
    for (std::size_t p = 0; p < kPieces; ++p) {
      std::vector<ChainGroup::Output> out;
      for (std::size_t c = 0; c < seeds.size(); ++c) {
        out.push_back(
            {points.coordinates[c].data() + done[c] * d, points.maps[c].data() + done[c]});
        done[c] += counts[p][c];
      }
      group.Next(counts[p], out);
    }
    for (std::size_t c = 0; c < seeds.size(); ++c) {
      EXPECT_EQ(FirstDifference(entry, seeds[c], points, c, totals[c]), totals[c]) << "chain " << c;
    }
  }
}

// The ends of the seeds, and no points at all, which leaves the chains where they were.
TEST(ChainGroup, GivesThePointsForTheExtremeSeedsAndEmptyPieces) {
  const Entry fern = Fixture("classic.ifs").front();
  const std::vector<std::uint32_t> seeds = {0, 4294967295u, 5489, 1};
  ChainGroup group(fern, seeds);
  const GroupPoints points = FromGroup(group, 3000, {0, 1500, 0, 1500});
  for (std::size_t c = 0; c < seeds.size(); ++c) {
    EXPECT_EQ(FirstDifference(fern, seeds[c], points, c, 3000), 3000u) << "chain " << c;
  }
}

TEST(ChainGroup, TakesOneToEightSeeds) {
  const Entry fern = Fixture("classic.ifs").front();
  EXPECT_THROW(ChainGroup(fern, std::vector<std::uint32_t>{}), std::invalid_argument);
  EXPECT_THROW(ChainGroup(fern, std::vector<std::uint32_t>(9, 1)), std::invalid_argument);
}

// The message Chain throws for a seed, plotting `count` points after its start; empty if none.
std::string ChainError(const Entry& entry, std::uint32_t seed, std::uint64_t count) {
  try {
    Chain chain(entry, seed);
    Plotted plotted;
    chain.Plot(count, plotted);
  } catch (const Error& error) {
    return error.what();
  }
  return "";
}

// The step, counted from its start, at which Chain throws for a seed, taking its points one at a
// time; 0 if it throws before its first point or not within `count` steps.
std::uint64_t DivergingStep(const Entry& entry, std::uint32_t seed, std::uint64_t count) {
  std::optional<Chain> chain;
  try {
    chain.emplace(entry, seed);
  } catch (const Error&) {
    return 0;
  }
  Plotted plotted;
  for (std::uint64_t step = kUnplottedPoints + 1; step <= count; ++step) {
    try {
      chain->Plot(1, plotted);
    } catch (const Error&) {
      return step;
    }
  }
  return 0;
}

TEST(ChainGroup, ThrowsChainsErrorForAnEntryThatDivergesAtStart) {
  // 1, then 10^300, then beyond the doubles: the third step.
  const Entry entry = Parse("blow { 1e300 0 0 1e300 1 1 1 }");
  const std::string expected = ChainError(entry, 7, 0);
  ASSERT_NE(expected.find("step 3:"), std::string::npos) << expected;
  try {
    ChainGroup group(entry, std::vector<std::uint32_t>{7, 8});
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.what(), expected);
  }
}

// A map that expands 16-fold, picked often enough that each chain leaves the doubles after some
// thousands of steps, each at a step of its own: the group throws, in the piece where the first
// chain leaves, Chain's error for the lowest-numbered chain that leaves in that piece.
TEST(ChainGroup, ThrowsChainsErrorForTheFirstChainToDivergeInAPiece) {
  const Entry entry = Parse("expands { 0.5 0 0 0.5 0.1 0.2 0.7  16 0 0 16 1 1 0.3 }");
  constexpr std::uint64_t kHorizon = 200'000;
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{37}, std::size_t{600}, std::size_t{5000}}) {
    SCOPED_TRACE(piece);
    std::vector<std::uint32_t> seeds;
    std::vector<std::uint64_t> steps;
    for (std::uint32_t c = 0; c < ChainGroup::kMaxChains; ++c) {
      seeds.push_back(100 + c);
      steps.push_back(DivergingStep(entry, seeds.back(), kHorizon));
      ASSERT_GT(steps.back(), kUnplottedPoints) << "chain " << c << " stays finite";
    }
    // Chain's steps after the start are the group's points: piece k holds the steps
    // 100 + k * piece + 1 to 100 + (k + 1) * piece.
    const std::uint64_t first = *std::ranges::min_element(steps);
    const std::uint64_t piece_of_first = (first - kUnplottedPoints - 1) / piece;
    std::size_t expected_chain = 0;
    while ((steps[expected_chain] - kUnplottedPoints - 1) / piece != piece_of_first) {
      ++expected_chain;
    }
    const std::string expected = ChainError(entry, seeds[expected_chain], kHorizon);
    ASSERT_NE(expected.find("step " + std::to_string(steps[expected_chain]) + ":"),
              std::string::npos)
        << expected;
    ChainGroup group(entry, seeds);
    std::vector<std::vector<double>> coordinates(seeds.size(), std::vector<double>(2 * piece));
    std::vector<ChainGroup::Output> out;
    for (auto& c : coordinates) out.push_back({c.data(), nullptr});
    std::string thrown;
    std::uint64_t pieces = 0;
    try {
      for (; pieces <= piece_of_first; ++pieces) group.Next(piece, out);
    } catch (const Error& error) {
      thrown = error.what();
    }
    EXPECT_EQ(pieces, piece_of_first);
    EXPECT_EQ(thrown, expected);
  }
}

// A chain given no points in a piece is not stepped: it leaves the doubles only when it takes the
// step where Chain does.
TEST(ChainGroup, ThrowsOnlyForAChainThatTakesTheStepWhereItDiverges) {
  const Entry entry = Parse("expands { 0.5 0 0 0.5 0.1 0.2 0.7  16 0 0 16 1 1 0.3 }");
  const std::uint64_t step = DivergingStep(entry, 100, 200'000);
  ASSERT_GT(step, kUnplottedPoints);
  const std::size_t before = step - kUnplottedPoints - 1;  // the points before that step
  ChainGroup group(entry, std::vector<std::uint32_t>{100, 100});
  std::vector<double> first(2 * before + 2), second(2 * before + 2);
  const std::vector<ChainGroup::Output> out = {{first.data(), nullptr}, {second.data(), nullptr}};
  EXPECT_NO_THROW(group.Next(std::vector<std::size_t>{before, 0}, out));
  EXPECT_NO_THROW(group.Next(std::vector<std::size_t>{0, before}, out));
  try {
    group.Next(std::vector<std::size_t>{0, 1}, out);
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.what(), ChainError(entry, 100, 200'000));
  }
}

// The group against Chain for millions of points a chain, where rare cases (a halfway sum, a
// zero's sign) would have their chance to show.
TEST(ChainGroup, GivesChainsPointsOverLongRuns) {
  ExpectChainsPoints(Fixture("classic.ifs").front(), 1, 8, 1'500'000, {4096});
  ExpectChainsPoints(RandomEntry(Dimensions::k2D, 5, 4), 11, 8, 500'000, {333});
  ExpectChainsPoints(RandomEntry(Dimensions::k3D, 4, 5), 21, 5, 500'000, {1024});
}

// The assembly against the portable steps, lane by lane, from points at the ends of the double
// range and beyond them, where products overflow or fall below the normal doubles, and with maps
// picked at random rather than by a chain: the lanes interleaved, and each lane alone, which keeps
// a 2D point in the registers.
TEST(ChainGroup, AssemblyStepsGiveThePortableStepsOverLongRuns) {
  const Entry entries[] = {Fixture("classic.ifs").front(), RandomEntry(Dimensions::k2D, 9, 6),
                           RandomEntry(Dimensions::k3D, 7, 7), Fixture("pyramid.ifs").front()};
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kMin = std::numeric_limits<double>::min();
  const double starts[][3] = {{0, 0, 0},
                              {kMax, -kMax, kMax},
                              {kMin, -kMin, 3 * kMin},
                              {1e-310, 1e-320, -1e-315},
                              {-0.0, -0.0, 0},
                              {1e300, 1e-300, 1},
                              {std::numeric_limits<double>::quiet_NaN(), 1, 1},
                              {1e200, -1e200, 1e200}};
  constexpr std::size_t kSteps = 100'000;
  std::mt19937 generator(99);
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    const ChainTables tables(entry);
    if (!X87StepsApply(tables)) GTEST_SKIP() << "no assembly steps in this build or here";
    const std::size_t d = tables.Dimensions();
    std::vector<std::vector<std::uint32_t>> maps(8, std::vector<std::uint32_t>(kSteps));
    for (auto& lane : maps) {
      for (auto& m : lane) m = static_cast<std::uint32_t>(generator() % tables.Maps());
    }
    std::vector<std::vector<double>> plain(8, std::vector<double>(kSteps * d));
    std::vector<std::vector<double>> ours(8, std::vector<double>(kSteps * d));
    std::vector<std::vector<double>> alone(8, std::vector<double>(kSteps * d));
    std::vector<StepLane> plain_lanes, our_lanes, alone_lanes;
    for (std::size_t c = 0; c < 8; ++c) {
      plain_lanes.push_back({starts[c], maps[c].data(), plain[c].data()});
      our_lanes.push_back({starts[c], maps[c].data(), ours[c].data()});
      alone_lanes.push_back({starts[c], maps[c].data(), alone[c].data()});
    }
    // In blocks of odd lengths, each from the last point of the one before.
    for (std::size_t done = 0, block = 1; done < kSteps; done += block, block = block * 3 + 1) {
      block = std::min(block, kSteps - done);
      for (auto [lanes, points] : {std::pair{&plain_lanes, &plain}, std::pair{&our_lanes, &ours},
                                   std::pair{&alone_lanes, &alone}}) {
        for (std::size_t c = 0; c < 8; ++c) {
          StepLane& lane = (*lanes)[c];
          if (done > 0) lane.from = (*points)[c].data() + (done - 1) * d;
          lane.maps = maps[c].data() + done;
          lane.points = (*points)[c].data() + done * d;
        }
      }
      StepLanes(tables, plain_lanes.data(), 8, block);
      StepLanesOnX87(tables, our_lanes.data(), 8, block);
      for (std::size_t c = 0; c < 8; ++c) StepLanesOnX87(tables, &alone_lanes[c], 1, block);
    }
    for (std::size_t c = 0; c < 8; ++c) {
      for (const auto& [name, points] : {std::pair{"interleaved", &ours}, {"alone", &alone}}) {
        std::size_t i = 0;
        while (i < plain[c].size() && Bits(plain[c][i]) == Bits((*points)[c][i])) ++i;
        EXPECT_EQ(i, plain[c].size()) << name << ", lane " << c << ", coordinate " << i;
      }
    }
  }
}

#if defined(__GNUC__) && defined(__x86_64__)
TEST(ChainGroup, StepsOnTheX87OnThisProcessor) {
  EXPECT_TRUE(X87StepsApply(ChainTables(Fixture("classic.ifs").front())));
  // A coefficient beyond the doubles' range keeps the group on the portable steps.
  EXPECT_FALSE(X87StepsApply(ChainTables(Parse("tiny { 1e-4000 0 0 0.5 0 0 1 }"))));
}
#endif

}  // namespace
}  // namespace ifs
