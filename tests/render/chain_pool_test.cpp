#include "render/chain_pool.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "base/random_real.hpp"
#include "fern/fern_iteration.hpp"
#include "fern/memory_canvas.hpp"
#include "fern/press.hpp"
#include "render/fern_group.hpp"

namespace render {
namespace {

using fern::DrawingGeometry;
using fern::FernPoint;
using fern::PixelPosition;
using Pool = ChainPool<FernChainGroup>;

constexpr std::int32_t kWidth = 120;
constexpr std::int32_t kHeight = 130;

// Hits per pixel, out-of-picture points dropped: the sum over chains that a density picture
// keeps, and, where non-zero, the lit pixels.
using Counts = std::vector<std::uint32_t>;

void Count(Counts& counts, PixelPosition p) {
  if (static_cast<std::uint32_t>(p.x) < static_cast<std::uint32_t>(kWidth) &&
      static_cast<std::uint32_t>(p.y) < static_cast<std::uint32_t>(kHeight)) {
    ++counts[static_cast<std::size_t>(p.y) * kWidth + static_cast<std::size_t>(p.x)];
  }
}

// The picture of `chains` chains built apart from DrawChains: each chain a plain orbit from the
// start point with its own seed, its length by the remainder rule.
Counts ReferenceCounts(std::uint32_t seed, std::uint64_t points, std::uint32_t chains) {
  const DrawingGeometry geometry = DrawingGeometry::For(kWidth, kHeight);
  Counts counts(static_cast<std::size_t>(kWidth) * kHeight);
  for (std::uint32_t i = 0; i < chains; ++i) {
    base::RandomReal random(static_cast<std::uint32_t>((std::uint64_t{seed} + i) % (1ull << 32)));
    const std::uint64_t length = points / chains + (i < points % chains ? 1 : 0);
    FernPoint p = fern::kFernStart;
    for (std::uint64_t n = 0; n < length; ++n) {
      p = fern::NextFernPoint(p, random.Next());
      Count(counts, geometry.PixelFor(p));
    }
  }
  return counts;
}

// The chains of `set` drawn on one thread, in rounds of the given points in all.
Counts DrawnCounts(const base::ChainShare& set, std::vector<std::uint64_t> rounds = {}) {
  if (rounds.empty()) rounds.push_back(set.points);
  Counts counts(static_cast<std::size_t>(kWidth) * kHeight);
  Pool pool({}, set, 1);
  for (const std::uint64_t points : rounds) {
    pool.SetRound(points);
    DrawFernGroups(
        DrawingGeometry::For(kWidth, kHeight), pool, [&](PixelPosition p) { Count(counts, p); },
        [](std::uint64_t) { return true; });
    EXPECT_TRUE(pool.RoundDone());
  }
  return counts;
}

Counts Sum(const std::vector<Counts>& parts) {
  Counts sum(parts[0].size());
  for (const Counts& part : parts) {
    for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += part[i];
  }
  return sum;
}

TEST(ChainPool, IsTheSumOfTheSingleChainsWithConsecutiveSeedsAndTheRemainderRule) {
  const struct {
    std::uint32_t seed;
    std::uint64_t points;
    std::uint32_t chains;
  } cases[] = {
      {1, 100'000, 1},      {7, 100'001, 2}, {4294967295u, 100'001, 2}, {4294967290u, 99'999, 9},
      {12345, 300'037, 64}, {3, 5, 8},       {4294967295u, 1'000, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "seed " << c.seed << " points " << c.points << " chains " << c.chains);
    const base::ChainShare set{c.seed, c.points, c.chains};
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < c.chains; ++i) total += set.PointsOf(i);
    EXPECT_EQ(total, c.points);
    EXPECT_EQ(DrawnCounts(set), ReferenceCounts(c.seed, c.points, c.chains));
  }
}

TEST(ChainPool, OneChainIsThePictureOfAPress) {
  fern::MemoryCanvas pressed(kWidth, kHeight);
  fern::DrawFernPoints(pressed, kWidth, kHeight, 99, 50'000);
  const Counts counts = DrawnCounts({99, 50'000, 1});
  for (std::size_t i = 0; i < counts.size(); ++i) {
    ASSERT_EQ(counts[i] != 0, pressed.Pixels()[i] == fern::kFernColor) << "pixel " << i;
  }
}

// The chains drawn in rounds, each to more points in all, are the chains of one drawing of the
// last round's points: every round's share by the remainder rule, a chain going on where it was.
TEST(ChainPool, RoundsAreTheDrawingOfTheLastRoundsPoints) {
  const struct {
    std::uint32_t seed;
    std::uint64_t points;
    std::uint32_t chains;
    std::vector<std::uint64_t> rounds;
  } cases[] = {
      {4294967000u, 200'003, 37, {1, 36, 37, 5'000, 100'001, 200'003}},
      {8, 100'000, 1, {0, 999, 1'000, 100'000}},
      {3, 90'000, 9, {10, 20'000, 20'000, 89'999, 90'000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chains << " chains");
    EXPECT_EQ(DrawnCounts({c.seed, c.points, c.chains}, c.rounds),
              ReferenceCounts(c.seed, c.points, c.chains));
  }
}

// Threads sharing one pool, each into its own picture, draw every point of every chain exactly
// once: more chains than threads and fewer, chains longer than a segment, more groups than the
// pool starts at once.
TEST(ChainPool, ThreadsSharingItDrawEveryPointOnce) {
  const struct {
    std::uint32_t seed;
    std::uint64_t points;
    std::uint32_t chains;
    std::uint32_t threads;
  } cases[] = {
      {1, 1'000'003, 20, 6}, {4294967295u, 100'001, 3, 8}, {5, 20'000, 300, 3}, {77, 60'000, 64, 8},
      {9, 40'000, 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << " points " << c.points << " chains "
                                    << c.chains << " threads " << c.threads);
    const base::ChainShare set{c.seed, c.points, c.chains};
    Pool pool({}, set, c.threads);
    pool.SetRound(set.points);
    std::vector<Counts> parts(c.threads, Counts(static_cast<std::size_t>(kWidth) * kHeight));
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < c.threads; ++t) {
      threads.emplace_back([&, t] {
        DrawFernGroups(
            DrawingGeometry::For(kWidth, kHeight), pool,
            [&](PixelPosition p) { Count(parts[t], p); }, [](std::uint64_t) { return true; });
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(Sum(parts), ReferenceCounts(c.seed, c.points, c.chains));
  }
}

// A thread that stops in the middle of its group holds that group alone: the other thread draws
// every other group, without waiting for it, and the two together draw the whole set.
TEST(ChainPool, AThreadDoneWithItsShareTakesTheGroupsWaiting) {
  const base::ChainShare set{3, 600'000, 32};
  constexpr std::uint32_t kThreads = 2;
  Pool pool({}, set, kThreads);
  pool.SetRound(set.points);
  std::vector<Counts> parts(kThreads, Counts(static_cast<std::size_t>(kWidth) * kHeight));
  std::uint64_t drawn[kThreads] = {};
  std::mutex mutex;
  std::condition_variable changed;
  bool slow_started = false, fast_done = false;
  const auto draw = [&](std::uint32_t t, auto&& keep_going) {
    DrawFernGroups(
        DrawingGeometry::For(kWidth, kHeight), pool, [&](PixelPosition p) { Count(parts[t], p); },
        [&](std::uint64_t points) {
          drawn[t] = points;
          return keep_going();
        });
  };
  std::thread slow([&] {
    draw(0, [&, first = true]() mutable {
      if (first) {
        first = false;
        std::unique_lock lock(mutex);
        slow_started = true;
        changed.notify_all();
        changed.wait(lock, [&] { return fast_done; });
      }
      return true;
    });
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return slow_started; });
  }
  draw(1, [] { return true; });
  {
    const std::lock_guard lock(mutex);
    fast_done = true;
    changed.notify_all();
  }
  slow.join();
  // The slow thread drew its one group at most, a quarter of the chains, where fixed shares of
  // the chains would have given it half.
  EXPECT_LE(drawn[0], FernChainGroup::kMaxChains * (set.points / set.chains + 1));
  EXPECT_EQ(drawn[0] + drawn[1], set.points);
  EXPECT_EQ(Sum(parts), ReferenceCounts(set.seed, set.points, set.chains));
}

// A group that counts its chains' points, whose making runs out of memory while the context says
// so.
struct CountingGroup {
  struct Context {
    std::shared_ptr<int> failures_left;
    std::shared_ptr<std::vector<std::uint64_t>> points_of_chain;
  };
  static constexpr std::uint32_t kMaxChains = 2;
  CountingGroup(const Context& context, const base::ChainShare& share, std::uint32_t first,
                std::uint32_t last)
      : context(context), first(first), last(last) {
    if (*context.failures_left > 0) {
      --*context.failures_left;
      throw std::bad_alloc();
    }
    Retarget(share);
  }
  void Retarget(const base::ChainShare& share) {
    targets.clear();
    for (std::uint32_t c = first; c < last; ++c) targets.push_back(share.PointsOf(c));
  }
  bool Finished() const {
    for (std::uint32_t c = first; c < last; ++c) {
      if ((*context.points_of_chain)[c] != targets[c - first]) return false;
    }
    return true;
  }
  void Advance() {
    for (std::uint32_t c = first; c < last; ++c) {
      auto& points = (*context.points_of_chain)[c];
      points = std::min(points + 3, targets[c - first]);
    }
  }
  Context context;
  std::uint32_t first, last;
  std::vector<std::uint64_t> targets;
};

TEST(ChainPool, AGroupWhoseMakingRunsOutOfMemoryIsMadeByTheNextTake) {
  const base::ChainShare share{1, 1000, 11};
  CountingGroup::Context context{std::make_shared<int>(3),
                                 std::make_shared<std::vector<std::uint64_t>>(11, 0)};
  ChainPool<CountingGroup> pool(context, share, 4);
  pool.SetRound(share.points);
  int out_of_memory = 0;
  for (;;) {
    std::unique_ptr<CountingGroup> group;
    try {
      group = pool.Take();
    } catch (const std::bad_alloc&) {
      ++out_of_memory;
      continue;
    }
    if (!group) break;
    group->Advance();
    pool.Give(std::move(group));
  }
  EXPECT_EQ(out_of_memory, 3);
  EXPECT_TRUE(pool.RoundDone());
  for (std::uint32_t c = 0; c < 11; ++c) {
    EXPECT_EQ((*context.points_of_chain)[c], share.PointsOf(c)) << "chain " << c;
  }
}

}  // namespace
}  // namespace render
