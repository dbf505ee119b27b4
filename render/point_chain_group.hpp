#pragma once
// Chains whose points come with the index of the map that made each (an entry's chain, the fern's
// plain chain) as groups of the pool, one chain a group, and the drawing of the groups a thread
// takes into a sink. A chain that fails (an entry's points that leave the finite numbers) is
// told: the drawing goes on with the chains before it, whose failure would come first.

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <optional>

#include "base/chain_share.hpp"
#include "render/chain_pool.hpp"

namespace render {

// Chains is what makes a chain from its seed (the group's Context); a chain plots its next n points
// into a sink with Plot(n, sink).
template <class Chains>
class PointChainGroup {
 public:
  using Context = Chains;
  using Chain = decltype(std::declval<const Chains&>()(std::uint32_t{}));
  static constexpr std::uint32_t kMaxChains = 1;
  // Points a chain advances by each time a thread takes it: about a millisecond.
  static constexpr std::uint64_t kSegmentPoints = std::uint64_t{1} << 17;

  PointChainGroup(const Chains& chains, const base::ChainShare& share, std::uint32_t first,
                  std::uint32_t)
      : chains_(chains),
        index_(first),
        seed_(share.SeedOf(first)),
        target_(share.PointsOf(first)) {}

  void Retarget(const base::ChainShare& share) { target_ = share.PointsOf(index_); }
  bool Finished() const { return drawn_ == target_; }
  std::uint32_t Index() const { return index_; }

  // Plots the chain's next points into `sink`, at most `limit`; returns how many. Making the chain
  // at the first advance may run out of memory: std::bad_alloc, and the group is as it was.
  template <class Sink>
  std::uint64_t Advance(std::uint64_t limit, Sink& sink) {
    if (!chain_) chain_.emplace(chains_(seed_));
    const std::uint64_t count = std::min(limit, target_ - drawn_);
    chain_->Plot(count, sink);
    drawn_ += count;
    return count;
  }

 private:
  Chains chains_;
  std::uint32_t index_;
  std::uint32_t seed_;
  std::uint64_t target_;
  std::uint64_t drawn_ = 0;
  std::optional<Chain> chain_;  // made at the first advance, which may fail
};

// The lowest chain whose drawing failed, and how.
class ChainFailures {
 public:
  // Whether a chain before `chain` has failed: drawing `chain` would be lost.
  bool Before(std::uint32_t chain) const {
    const std::lock_guard lock(mutex_);
    return lowest_ < chain;
  }
  void Record(std::uint32_t chain, std::exception_ptr error) {
    const std::lock_guard lock(mutex_);
    if (chain < lowest_) lowest_ = chain, error_ = std::move(error);
  }
  // Throws the lowest chain's failure, if there is one.
  void Rethrow() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  mutable std::mutex mutex_;
  std::uint32_t lowest_ = std::numeric_limits<std::uint32_t>::max();
  std::exception_ptr error_;
};

// Plots the points of the groups taken from `pool` into `sink`, until no group is left that
// another thread does not hold. Between segments it asks keep_going(points drawn so far by this
// call), and stops when that is false; returns whether it went on to the end.
template <class Chains, class Sink, class KeepGoing>
requires std::predicate<KeepGoing&, std::uint64_t>
bool DrawPointGroups(ChainPool<PointChainGroup<Chains>>& pool, ChainFailures& failures, Sink& sink,
                     KeepGoing&& keep_going) {
  using Group = PointChainGroup<Chains>;
  std::uint64_t drawn = 0;
  while (std::unique_ptr<Group> group = pool.Take()) {
    if (failures.Before(group->Index())) {
      pool.Drop(std::move(group));
      continue;
    }
    try {
      drawn += group->Advance(Group::kSegmentPoints, sink);
    } catch (const std::bad_alloc&) {
      pool.Give(std::move(group));  // its chain unmade, for a thread with memory to spare
      throw;
    } catch (...) {
      failures.Record(group->Index(), std::current_exception());
      pool.Drop(std::move(group));
      continue;
    }
    pool.Give(std::move(group));
    if (!keep_going(drawn)) return false;
  }
  return true;
}

}  // namespace render
