// The hits of a round counted by its threads, each into counts or a picture of its own while the
// budget lasts and atomically into the shared picture beyond it, come out as one thread counts
// them straight into the picture.

#include "render/density_counting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <thread>
#include <vector>

#include "ifs/density_picture.hpp"
#include "ifs/palette.hpp"
#include "ifs/sample_grid.hpp"

namespace render {
namespace {

struct HitOf {
  std::uint32_t column, row, key;
};

// Hits spread over the samples, a third of them on a few samples so that they carry.
std::vector<HitOf> Hits(const ifs::SampleGrid& grid, std::size_t count) {
  std::vector<HitOf> hits;
  std::uint32_t state = 11;
  for (std::size_t n = 0; n < count; ++n) {
    state = state * 1664525u + 1013904223u;
    const std::uint32_t key = state % 3;
    if (state % 3 == 0) {
      hits.push_back({key, 1, key});
    } else {
      hits.push_back({(state >> 4) % grid.Columns(), (state >> 16) % grid.Rows(), key});
    }
  }
  return hits;
}

// The hits counted by `threads` threads at once, thread t taking every threads-th from the t-th,
// for a round said to have `points` points.
ifs::DensityPicture CountedOnThreads(const ifs::SampleGrid& grid, bool colored,
                                     std::uint32_t threads, std::uint64_t points,
                                     const std::vector<HitOf>& hits) {
  ifs::DensityPicture picture(grid, colored ? ifs::MapColors(3) : std::vector<ifs::Rgb>{});
  DensityCounting counting(picture, threads, points);
  std::vector<std::thread> running;
  for (std::uint32_t t = 0; t < threads; ++t) {
    running.emplace_back([&, t] {
      counting.ForThread([&](auto sink) {
        for (std::size_t i = t; i < hits.size(); i += threads) {
          sink.Hit(hits[i].column, hits[i].row, hits[i].key);
        }
      });
    });
  }
  for (std::thread& thread : running) thread.join();
  counting.Finish();
  return picture;
}

void ExpectSamePicture(const ifs::DensityPicture& a, const ifs::DensityPicture& b) {
  ASSERT_TRUE(std::ranges::equal(a.Counts(), b.Counts()));
  ASSERT_EQ(a.Colors().size(), b.Colors().size());
  for (std::size_t i = 0; i < a.Colors().size(); ++i) {
    const ifs::ColorSum& x = a.Colors()[i];
    const ifs::ColorSum& y = b.Colors()[i];
    ASSERT_TRUE(x.hits == y.hits && x.r == y.r && x.g == y.g && x.b == y.b) << "pixel " << i;
  }
}

TEST(DensityCounting, ThreadsCountAsOneThreadCountsIntoThePicture) {
  struct Case {
    const char* name;
    ifs::SampleGrid grid;
    bool colored;
    std::uint32_t threads;
    std::uint64_t points;  // as the round says: few points a sample count into the picture
  };
  const Case cases[] = {
      {"a lone thread, its counts apart", {40, 30, 1}, false, 1, 1'000'000},
      {"a lone thread, into the picture", {40, 30, 1}, false, 1, 10},
      {"threads, their counts apart", {40, 30, 2}, false, 5, 1'000'000},
      {"threads, into own pictures or atomically", {40, 30, 2}, false, 5, 10},
      {"coloured, a lone thread, apart", {40, 30, 1}, true, 1, 1'000'000},
      {"coloured samples, threads, apart", {40, 30, 3}, true, 5, 1'000'000},
      {"coloured, threads, own pictures", {40, 30, 1}, true, 5, 10},
      // A byte a sample for 16 of the 18 threads within the budget; the others atomically.
      {"threads past the budget of their counts", {4096, 4096, 1}, false, 18, 400'000'000},
      // 16 bytes a pixel for 16 of them.
      {"coloured, threads past the budget", {1024, 1024, 1}, true, 18, 400'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<HitOf> hits = Hits(c.grid, 300'000);
    ifs::DensityPicture alone(c.grid, c.colored ? ifs::MapColors(3) : std::vector<ifs::Rgb>{});
    for (const HitOf& hit : hits) alone.Hit(hit.column, hit.row, hit.key);
    ExpectSamePicture(CountedOnThreads(c.grid, c.colored, c.threads, c.points, hits), alone);
  }
}

// A thread that runs out of memory for its next group ends in a throw after it counted hits, and
// a drawing in rounds counts each round into the spares of the round before: neither may lose a
// hit or count one twice.
TEST(DensityCounting, HitsOfAThreadThatThrowsAndOfRoundsOnSparesAreAllCounted) {
  struct Case {
    const char* name;
    bool colored;
    std::uint32_t threads;
    std::uint64_t points;
  };
  const Case cases[] = {
      {"staged counts", false, 3, 1'000'000},
      {"staged colours", true, 3, 1'000'000},
      {"own pictures", true, 3, 10},
  };
  const ifs::SampleGrid grid(40, 30, 1);
  const std::vector<HitOf> hits = Hits(grid, 90'000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ifs::DensityPicture alone(grid, c.colored ? ifs::MapColors(3) : std::vector<ifs::Rgb>{});
    for (const HitOf& hit : hits) alone.Hit(hit.column, hit.row, hit.key);

    ifs::DensityPicture picture(grid, c.colored ? ifs::MapColors(3) : std::vector<ifs::Rgb>{});
    SparePictures spares;
    // Three rounds, each counting a third of the hits; in each, every thread throws at its end.
    for (std::size_t round = 0; round < 3; ++round) {
      DensityCounting counting(picture, c.threads, c.points, &spares);
      std::vector<std::thread> running;
      for (std::uint32_t t = 0; t < c.threads; ++t) {
        running.emplace_back([&, t] {
          try {
            counting.ForThread([&](auto sink) {
              for (std::size_t i = round * c.threads + t; i < hits.size(); i += 3 * c.threads) {
                sink.Hit(hits[i].column, hits[i].row, hits[i].key);
              }
              throw std::bad_alloc();
            });
            ADD_FAILURE() << "the throw did not reach the thread";
          } catch (const std::bad_alloc&) {
          }
        });
      }
      for (std::thread& thread : running) thread.join();
      counting.Finish();
    }
    EXPECT_FALSE(spares.pictures.empty() && spares.counts.empty() && spares.colors.empty());
    ExpectSamePicture(picture, alone);
  }
}

}  // namespace
}  // namespace render
