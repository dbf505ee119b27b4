#pragma once
// The chains of a picture shared out among threads a segment at a time. Processors are not all
// alike (a laptop's cores differ; on a shared machine some run at half speed while a neighbour
// works): with fixed shares, every thread waits for the slowest. Here the chains are cut into
// groups, a thread takes the group that has waited longest, advances it by a segment and gives it
// back, so that every thread works until the end and the groups keep level with each other. A
// group is on one thread at a time and its chains advance in order, so each chain draws the same
// points whoever advances it; a picture that combines its hits in a way that does not depend on
// their order (an OR of lit pixels, a sum of counts) comes out the same.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "base/chain_share.hpp"
#include "fern/fern_chain.hpp"

namespace fern {

// Chains advanced together, interleaved, from where a thread left them.
class ChainGroup {
 public:
  ChainGroup(const base::ChainShare& set, std::uint32_t first, std::uint32_t last);

  std::size_t Size() const { return chains_.size(); }

  // Advances the chains by their next points, at most `limit` (1 to kChainBlock) each, chain c's
  // drawn[c] points into out[c]; false once the group has drawn all its points. The chains differ
  // in length by one point at most: they advance together over the shortest length, then the
  // longer ones by their last point alone.
  bool Next(std::size_t limit, std::span<FernPoint* const> out, std::span<std::size_t> drawn);

  // Whether Next has nothing more to draw.
  bool Finished() const { return done_ == common_ && (rest_drawn_ || longer_ == 0); }

 private:
  std::vector<FernChain> chains_;
  std::uint64_t common_;    // points that every chain of the group draws
  std::uint32_t longer_;    // chains at the front with one point more
  std::uint64_t done_ = 0;  // of the common points, drawn so far by each chain
  bool rest_drawn_ = false;
};

class ChainPool {
 public:
  // Points a chain advances by each time a thread takes its group: a fraction of a millisecond for
  // a group, so that the threads end within that of each other.
  static constexpr std::uint64_t kSegmentPoints = 4 * kChainBlock;

  // Chains [first, last) of `set`, for `threads` threads drawing at once.
  ChainPool(const base::ChainShare& set, std::uint32_t first, std::uint32_t last,
            std::uint32_t threads);

  // A group to advance by a segment, or null when every group left is on another thread.
  std::unique_ptr<ChainGroup> Take();
  // Hands back a group taken; a finished one is dropped.
  void Give(std::unique_ptr<ChainGroup> group);

 private:
  base::ChainShare set_;
  std::uint32_t first_;
  std::uint32_t chains_;
  std::uint32_t groups_;
  // At most this many groups started and not finished: enough to keep every thread busy with one
  // to spare, few enough that the chains' generators stay a small part of memory.
  std::uint32_t most_started_;

  std::mutex mutex_;
  std::uint32_t next_group_ = 0;
  std::uint32_t started_ = 0;  // groups started and not finished
  std::deque<std::unique_ptr<ChainGroup>> waiting_;
};

}  // namespace fern
