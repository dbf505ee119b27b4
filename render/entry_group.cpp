/*
 * Steps a group of an entry's chains toward a point target for each chain. Construction only
 * stores seeds and targets; the first Next starts the chains, and every call advances each by at
 * most a block. Retarget sets new targets while chains and counts carry on. After a failure, the
 * group's chains are replayed singly to find the lowest one at fault.
 */
#include "render/entry_group.hpp"

#include "ifs/chain.hpp"

namespace render {

EntryChainGroup::EntryChainGroup(const Context& context, const base::ChainShare& share,
                                 std::uint32_t first, std::uint32_t last)
    : context_(context), first_(first), drawn_(last - first, 0) {
  for (std::uint32_t c = first; c < last; ++c) seeds_.push_back(share.SeedOf(c));
  Retarget(share);
}

void EntryChainGroup::Retarget(const base::ChainShare& share) {
  target_.resize(seeds_.size());
  for (std::size_t c = 0; c < seeds_.size(); ++c) {
    target_[c] = share.PointsOf(first_ + static_cast<std::uint32_t>(c));
  }
}

std::size_t EntryChainGroup::Next(std::array<double*, kMaxChains> coordinates,
                                  std::array<std::uint32_t*, kMaxChains> keys,
                                  std::array<std::size_t, kMaxChains>& counts) {
  if (!started_) {
    // Where memory runs out, the group stays as it was, to be started later.
    keys_.assign(seeds_.size(), MapKeys::Chain(context_.keys));
    group_.emplace(context_.tables, seeds_);
    started_ = true;
  }
  std::array<ifs::ChainGroup::Output, kMaxChains> out;
  std::size_t points = 0;
  for (std::size_t c = 0; c < seeds_.size(); ++c) {
    // With 1300 points to go, successive calls give 512, 512, 276, then 0. A target must not fall
    // below the count drawn, or the unsigned difference wraps.
    counts[c] = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, target_[c] - drawn_[c]));
    out[c] = {coordinates[c], keys[c]};
    points += counts[c];
  }
  // Comes after the start, so even a group with no points to draw reports a failing start.
  if (points == 0) return 0;
  group_->Next(std::span<const std::size_t>(counts.data(), seeds_.size()),
               std::span<const ifs::ChainGroup::Output>(out.data(), seeds_.size()));
  for (std::size_t c = 0; c < seeds_.size(); ++c) {
    // The maps become the keys of the hits' colours, in place.
    for (std::size_t i = 0; i < counts[c]; ++i) keys[c][i] = keys_[c].Next(keys[c][i]);
    drawn_[c] += counts[c];
  }
  return points;
}

void RethrowLowestFailure(const GroupFailures& failures, const ifs::Entry& entry,
                          const base::ChainShare& share) {
  if (!failures.Any()) return;
  struct Nowhere {
    void operator()(ifs::Point, std::size_t) const {}
  } nowhere;
  // Ascending order makes the first throw the lowest chain's.
  for (std::uint32_t c = failures.First(); c < failures.Last(); ++c) {
    ifs::Chain chain(entry, share.SeedOf(c));  // may throw, as may its points
    chain.Plot(share.PointsOf(c), nowhere);
  }
  // Reached when no chain throws alone.
  std::rethrow_exception(failures.Error());
}

}  // namespace render
