#pragma once
// The chains of a picture shared out among threads a segment at a time. Processors are not all
// alike (a laptop's cores differ; on a shared machine some run at half speed while a neighbour
// works): with fixed shares, every thread waits for the slowest. Here the chains are cut into
// groups, a thread takes the group that has waited longest, advances it by a segment and gives it
// back, so that every thread works until the end and the groups keep level with each other. A
// group is on one thread at a time and its chains advance in order, so each chain draws the same
// points whoever advances it; a picture that combines its hits in a way that does not depend on
// their order (an OR of lit pixels, a sum of counts) comes out the same.
//
// A drawing may be taken in rounds: each round sets the points the chains are to reach in all
// (their shares by the rule of base::ChainShare), and the chains of K chains drawn in rounds are
// the chains of one drawing of the last round's points.
//
// Memory may run out while a group is made: Take then throws std::bad_alloc and the group is made
// by the next Take instead, so the thread that ran out can stop and leave the drawing to the
// others. Handing a group back never needs memory, so no group's progress is ever lost.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "base/chain_share.hpp"

namespace render {

// A kind of chain group: up to kMaxChains consecutive chains, made from what every group of the
// drawing shares (its Context: the entry, say) for the chains [first, last) of a share, each to
// reach its points of that share; Retarget sets the points of another share (of as many points or
// more); Finished tells that every chain has reached its points. Making a group does no work that
// could fail: that waits for its first advance.
template <class G>
concept ChainGroup = requires(G group, const G& finished, const base::ChainShare& share) {
  typename G::Context;
  { G::kMaxChains } -> std::convertible_to<std::uint32_t>;
  requires std::constructible_from<G, const typename G::Context&, const base::ChainShare&,
                                   std::uint32_t, std::uint32_t>;
  group.Retarget(share);
  { finished.Finished() } -> std::convertible_to<bool>;
};

template <ChainGroup Group>
class ChainPool {
 public:
  // The chains of `share`, for `threads` threads drawing at once; no round set yet.
  ChainPool(const typename Group::Context& context, const base::ChainShare& share,
            std::uint32_t threads)
      : context_(context),
        final_(share),
        round_{share.seed, 0, share.chains},
        groups_(GroupCount(share.chains, threads)),
        most_started_(threads > 1 ? 2 * threads : 1),
        waiting_(groups_) {
    unmade_.reserve(groups_);
    paused_.reserve(groups_);
  }

  // The round: the chains are to reach their shares of `points` in all (at most the share's, and
  // no fewer than the round before). Call while no thread draws from the pool.
  void SetRound(std::uint64_t points) {
    round_.points = std::min(points, final_.points);
    for (std::unique_ptr<Group>& group : paused_) {
      group->Retarget(round_);
      if (group->Finished()) continue;
      Wait(std::move(group));
      ++started_;
    }
    std::erase(paused_, nullptr);
  }

  // A group to advance, or null when every group left is on another thread or at the round's
  // points.
  // Throws std::bad_alloc where a group cannot be made, and the pool stays as it was.
  std::unique_ptr<Group> Take() {
    std::unique_lock lock(mutex_);
    // Groups not yet started come first, so that every group sets out early and none lags
    // behind the others at the end.
    if ((!unmade_.empty() || next_group_ < groups_) && started_ < most_started_) {
      std::uint32_t group = next_group_;
      if (!unmade_.empty()) {
        group = unmade_.back();
        unmade_.pop_back();
      } else {
        ++next_group_;
      }
      ++started_;
      lock.unlock();
      const auto bound = [this](std::uint32_t g) {
        return static_cast<std::uint32_t>(std::uint64_t{g} * final_.chains / groups_);
      };
      try {
        return std::make_unique<Group>(context_, round_, bound(group), bound(group + 1));
      } catch (const std::bad_alloc&) {
        lock.lock();
        unmade_.push_back(group);  // within the capacity reserved
        --started_;
        throw;
      }
    }
    if (waiting_count_ == 0) return nullptr;
    std::unique_ptr<Group> group = std::move(waiting_[waiting_first_]);
    waiting_first_ = (waiting_first_ + 1) % groups_;
    --waiting_count_;
    return group;
  }

  // Hands back a group taken. One at the round's points waits for the next round, or is done
  // with once that round is the last.
  void Give(std::unique_ptr<Group> group) {
    const std::lock_guard lock(mutex_);
    if (!group->Finished()) {
      Wait(std::move(group));
      return;
    }
    --started_;
    if (round_.points < final_.points) paused_.push_back(std::move(group));  // within capacity
  }

  // Gives up a group taken, which a failure has left of no further use.
  void Drop(std::unique_ptr<Group> group) {
    const std::lock_guard lock(mutex_);
    group.reset();
    --started_;
  }

  // Whether every chain has reached the round's points: no group waits, none is left to make.
  bool RoundDone() const {
    const std::lock_guard lock(mutex_);
    return waiting_count_ == 0 && unmade_.empty() && next_group_ == groups_ && started_ == 0;
  }

 private:
  // Last in the queue of groups waiting to be advanced; there is room for every group.
  void Wait(std::unique_ptr<Group> group) {
    waiting_[(waiting_first_ + waiting_count_) % groups_] = std::move(group);
    ++waiting_count_;
  }

  static std::uint32_t GroupCount(std::uint32_t chains, std::uint32_t threads) {
    constexpr std::uint32_t kPerGroup = Group::kMaxChains;
    const std::uint32_t fewest = chains / kPerGroup + (chains % kPerGroup != 0 ? 1 : 0);
    if (threads == 1) return fewest;
    // More groups than threads, so that a thread done with its segment finds one waiting: twice
    // as many where the groups keep four chains or more to interleave, one more at least.
    const std::uint32_t wanted = std::min(2 * threads, std::max(threads + 1, chains / 4));
    return std::min(chains, std::max(fewest, wanted));
  }

  typename Group::Context context_;
  base::ChainShare final_;
  base::ChainShare round_;
  std::uint32_t groups_;
  // At most this many groups started and not at the round's points: enough to keep every thread
  // busy with one to spare, few enough that the chains' generators stay a small part of memory.
  std::uint32_t most_started_;

  mutable std::mutex mutex_;
  std::uint32_t next_group_ = 0;
  std::uint32_t started_ = 0;
  std::vector<std::uint32_t> unmade_;  // groups whose making ran out of memory, to make again
  std::vector<std::unique_ptr<Group>> waiting_;  // a queue in a ring: waiting_count_ groups
  std::size_t waiting_first_ = 0;                // from this one on
  std::size_t waiting_count_ = 0;
  std::vector<std::unique_ptr<Group>> paused_;  // at the round's points, for the rounds after it
};

}  // namespace render
