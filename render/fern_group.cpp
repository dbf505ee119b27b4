/*
 * Advances a range of the fern's chains and counts how far each has come. The constructor seeds
 * the chains and Retarget sets how many points each must reach; Next then draws towards those
 * targets until it returns false. Retarget keeps the chains and their counts, so a raised target
 * continues them where they stopped.
 */
#include "render/fern_group.hpp"

#include <algorithm>

namespace render {

FernChainGroup::FernChainGroup(const Context& context, const base::ChainShare& share,
                               std::uint32_t first, std::uint32_t last)
    : first_(first), drawn_(last - first, 0) {
  chains_.reserve(last - first);
  for (std::uint32_t c = first; c < last; ++c) chains_.emplace_back(share.SeedOf(c));
  // Each key chain keeps a pointer to the context's MapKeys, so the context must outlive the
  // group.
  if (context.keys) keys_.emplace(last - first, MapKeys::Chain(*context.keys));
  Retarget(share);
}

void FernChainGroup::Retarget(const base::ChainShare& share) {
  target_.resize(chains_.size());
  for (std::size_t c = 0; c < chains_.size(); ++c) {
    target_[c] = share.PointsOf(first_ + static_cast<std::uint32_t>(c));
  }
}

bool FernChainGroup::Finished() const {
  return drawn_ == target_;
}

bool FernChainGroup::Next(std::size_t limit, std::span<fern::FernPoint* const> out,
                          std::span<std::size_t> drawn, std::span<std::uint32_t* const> keys) {
  std::uint64_t common = UINT64_MAX;
  std::uint64_t any = 0;
  for (std::size_t c = 0; c < chains_.size(); ++c) {
    // The differences are unsigned, so no target may lie below the points already drawn.
    common = std::min(common, target_[c] - drawn_[c]);
    any |= target_[c] - drawn_[c];
  }
  if (any == 0) return false;
  const bool keyed = keys_ && !keys.empty();
  if (common > 0) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(limit, common));
    fern::AdvanceInterleaved(chains_, count, out, keyed ? keys : std::span<std::uint32_t* const>());
    for (std::size_t c = 0; c < chains_.size(); ++c) drawn[c] = count;
  } else {
    // Chains differ in length by a point or so: those with points left go on alone.
    for (std::size_t c = 0; c < chains_.size(); ++c) {
      // With a limit of 4 or more, targets of 5 and 4 give four common points, then one for the
      // first chain alone.
      drawn[c] = static_cast<std::size_t>(std::min<std::uint64_t>(limit, target_[c] - drawn_[c]));
      if (drawn[c] == 0) continue;
      fern::AdvanceInterleaved({&chains_[c], 1}, drawn[c], {&out[c], 1},
                               keyed ? keys.subspan(c, 1) : std::span<std::uint32_t* const>());
    }
  }
  for (std::size_t c = 0; c < chains_.size(); ++c) {
    drawn_[c] += drawn[c];
    // The maps become the keys of the hits' colours, in place.
    if (keyed) {
      for (std::size_t i = 0; i < drawn[c]; ++i) keys[c][i] = (*keys_)[c].Next(keys[c][i]);
    }
  }
  return true;
}

}  // namespace render
