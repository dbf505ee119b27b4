/*
 * Cuts a range of chains into groups and queues them between segments. Take starts a new group
 * while the limit on started ones allows, otherwise it hands out the front of the queue; Give puts
 * an unfinished group at the back. The mutex guards the queue and its counters, not the group a
 * thread holds.
 */
#include "fern/chain_pool.hpp"

#include <algorithm>

namespace fern {

// Takes the shortest length from the last chain, so the range must not be empty and longer chains
// must come first: lengths 3, 3, 2 give common_ 2 and longer_ 2.
ChainGroup::ChainGroup(const base::ChainShare& set, std::uint32_t first, std::uint32_t last)
    : common_(set.PointsOf(last - 1)), longer_(0) {
  chains_.reserve(last - first);
  for (std::uint32_t c = first; c < last; ++c) {
    chains_.emplace_back(set.SeedOf(c));
    if (set.PointsOf(c) > common_) ++longer_;
  }
}

bool ChainGroup::Next(std::size_t limit, std::span<FernPoint* const> out,
                      std::span<std::size_t> drawn) {
  if (done_ < common_) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(limit, common_ - done_));
    FernChain::NextInterleaved(chains_, count, out);
    std::fill_n(drawn.begin(), chains_.size(), count);
    done_ += count;
    return true;
  }
  if (rest_drawn_) return false;
  rest_drawn_ = true;
  if (longer_ == 0) return false;
  for (std::size_t c = 0; c < chains_.size(); ++c) {
    // A shorter chain gets a count of 0, so that the caller passes over its old block.
    drawn[c] = c < longer_ ? 1 : 0;
    chains_[c].Next({out[c], drawn[c]});
  }
  return true;
}

namespace {
// With 4 threads, 16 chains make 5 groups and 64 make 8; 3 chains make only 3, so that no group is
// empty.
std::uint32_t GroupCount(std::uint32_t chains, std::uint32_t threads) {
  const std::uint32_t fewest = chains / kMaxInterleaved + (chains % kMaxInterleaved != 0 ? 1 : 0);
  if (threads == 1) return fewest;
  // More groups than threads, so that a thread done with its segment finds one waiting: twice as
  // many where the groups keep four chains or more to interleave, one more at least.
  const std::uint32_t wanted = std::min(2 * threads, std::max(threads + 1, chains / 4));
  return std::min(chains, std::max(fewest, wanted));
}
}  // namespace

ChainPool::ChainPool(const base::ChainShare& set, std::uint32_t first, std::uint32_t last,
                     std::uint32_t threads)
    : set_(set),
      first_(first),
      chains_(last - first),
      groups_(GroupCount(last - first, threads)),
      most_started_(threads > 1 ? 2 * threads : 1) {}

std::unique_ptr<ChainGroup> ChainPool::Take() {
  std::unique_lock lock(mutex_);
  if (next_group_ < groups_ && started_ < most_started_) {
    const std::uint32_t group = next_group_++;
    ++started_;
    // The group is already claimed and bound reads only members fixed at construction, so its
    // chains are built without holding up other threads.
    lock.unlock();
    const auto bound = [this](std::uint32_t g) {
      return first_ + static_cast<std::uint32_t>(std::uint64_t{g} * chains_ / groups_);
    };
    return std::make_unique<ChainGroup>(set_, bound(group), bound(group + 1));
  }
  if (waiting_.empty()) return nullptr;
  std::unique_ptr<ChainGroup> group = std::move(waiting_.front());
  waiting_.pop_front();
  return group;
}

void ChainPool::Give(std::unique_ptr<ChainGroup> group) {
  const std::lock_guard lock(mutex_);
  if (group->Finished()) {
    --started_;
  } else {
    waiting_.push_back(std::move(group));
  }
}

}  // namespace fern
