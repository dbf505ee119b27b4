#pragma once
// The chains of a picture drawn on several threads: chains [0, K) split into contiguous ranges,
// one a thread, the calling thread drawing the first. What each range draws into is the caller's:
// a picture that must come out the same for every number of threads takes the ranges' drawings in
// a way that does not depend on their order (an OR of lit samples, a sum of counts). A drawing
// may ignore which chains its range names and share all of them out among the threads instead,
// as the fern's fast chain does through `fern::ChainPool`, so that a slower processor does not
// hold the picture up; the ranges then only give the threads their number and their places.

#include <atomic>
#include <cstdint>
#include <functional>

#include "tools/fern-render/progress.hpp"

namespace fern_render {

class ChainRun;

// The processors this process may run on.
std::uint32_t ProcessorsAvailable();

// K chains over at most T threads: min(K, T) ranges, range j holding chains
// [j * K / n, (j + 1) * K / n) for n ranges.
class ChainRanges {
 public:
  ChainRanges(std::uint32_t chains, std::uint32_t threads);
  std::uint32_t Count() const { return count_; }
  std::uint32_t First(std::uint32_t range) const;
  std::uint32_t Last(std::uint32_t range) const { return First(range + 1); }

 private:
  std::uint32_t chains_;
  std::uint32_t count_;
};

// What a range's drawing reports as it goes: the points it has drawn, for the progress line of
// all ranges, and whether it is still wanted (not once a range before it has failed).
class ChainTally {
 public:
  // Call at least every few million points; false: stop drawing.
  bool Add(std::uint64_t points);

 private:
  friend class ChainRun;
  ChainTally(ChainRun& run, std::uint32_t range) : run_(run), range_(range) {}
  void Flush();

  ChainRun& run_;
  std::uint32_t range_;
  std::uint64_t unsent_ = 0;
};

// draw(range, first, last, tally) draws chains [first, last).
using DrawRange = std::function<void(std::uint32_t range, std::uint32_t first, std::uint32_t last,
                                     ChainTally& tally)>;

// Draws every range, each on a thread of its own (the first on the calling thread, and after it
// any range for which no thread could be made), updating `progress` with the points of all, and
// returns once every thread has ended. If drawings throw,
// rethrows what the lowest such range threw, so that the error is that of the first failing chain
// whatever the number of threads. The threads run with every signal held off, so that signals
// are handled on the calling thread.
void RunChains(const ChainRanges& ranges, Progress& progress, const DrawRange& draw);

}  // namespace fern_render
