#pragma once
// An entry's chains as groups of the pool: up to eight chains of the entry stepped together on one
// thread (ifs::ChainGroup), and the drawing of the groups a thread takes: each point as shown (a
// 3D entry's turned and in perspective, where its plan says so), with the key of its colour, to a
// sink a block at a time. A group whose chains leave the finite numbers is told: the drawing goes
// on with the chains before it, and the failure of the lowest failing chain is the one thrown.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "base/chain_share.hpp"
#include "ifs/chain_group.hpp"
#include "ifs/chain_tables.hpp"
#include "ifs/entry.hpp"
#include "ifs/projection.hpp"
#include "render/chain_pool.hpp"
#include "render/map_keys.hpp"

namespace render {

class EntryChainGroup {
 public:
  struct Context {
    std::shared_ptr<const ifs::ChainTables> tables;
    MapKeys keys;
  };
  static constexpr std::uint32_t kMaxChains = ifs::ChainGroup::kMaxChains;
  // The points a chain computes at a time, and those it advances by each time a thread takes its
  // group: a fraction of a millisecond for a group.
  static constexpr std::size_t kBlock = 512;
  static constexpr std::uint64_t kSegmentPoints = 4 * kBlock;

  EntryChainGroup(const Context& context, const base::ChainShare& share, std::uint32_t first,
                  std::uint32_t last);

  void Retarget(const base::ChainShare& share);
  bool Finished() const { return started_ && drawn_ == target_; }
  std::uint32_t First() const { return first_; }
  std::uint32_t Last() const { return first_ + static_cast<std::uint32_t>(seeds_.size()); }
  std::size_t Size() const { return seeds_.size(); }
  std::size_t Dimensions() const { return context_.tables->Dimensions(); }

  // Steps the chains by their next points, at most kBlock each: chain c's counts[c] points into
  // coordinates[c] (Dimensions() doubles a point) with their keys into keys[c]. Returns the points
  // in all, 0 once every chain has its points. The first call starts the chains, which may fail:
  // it throws ifs::Error as ifs::ChainGroup does, and the group is spent then; or it runs out of
  // memory, std::bad_alloc, and the group is as it was.
  std::size_t Next(std::array<double*, kMaxChains> coordinates,
                   std::array<std::uint32_t*, kMaxChains> keys,
                   std::array<std::size_t, kMaxChains>& counts);

 private:
  Context context_;
  std::uint32_t first_;
  std::vector<std::uint32_t> seeds_;
  std::vector<std::uint64_t> drawn_;
  std::vector<std::uint64_t> target_;
  std::optional<ifs::ChainGroup> group_;  // made at the first advance, which may fail
  std::vector<MapKeys::Chain> keys_;
  bool started_ = false;
};

// The lowest group whose chains failed, and how.
class GroupFailures {
 public:
  // Whether a group before the one from chain `first` has failed: drawing it would be lost.
  bool Before(std::uint32_t first) const {
    const std::lock_guard lock(mutex_);
    return lowest_ < first;
  }
  void Record(std::uint32_t first, std::uint32_t last, std::exception_ptr error) {
    const std::lock_guard lock(mutex_);
    if (first < lowest_) lowest_ = first, last_ = last, error_ = std::move(error);
  }
  bool Any() const { return error_ != nullptr; }
  // The failed group's chains, [first, last), and what it threw.
  std::uint32_t First() const { return lowest_; }
  std::uint32_t Last() const { return last_; }
  std::exception_ptr Error() const { return error_; }

 private:
  mutable std::mutex mutex_;
  std::uint32_t lowest_ = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t last_ = 0;
  std::exception_ptr error_;
};

// Throws the failure of the lowest chain of the failed group, as a lone ifs::Chain of its share
// of `share` finds it, once the groups before it are drawn: a group tells only that one of its
// chains failed.
void RethrowLowestFailure(const GroupFailures& failures, const ifs::Entry& entry,
                          const base::ChainShare& share);

// A sink of shown points: sink(xy, stride, keys, count) for the points (xy[i * stride],
// xy[i * stride + 1]) and their keys keys[i].
template <class S>
concept ShownPointSink = requires(S sink, const double* xy, const std::uint32_t* keys) {
  sink(xy, std::size_t{}, keys, std::size_t{});
};

// Each chain's block of points and keys as a thread draws a group, and the points as shown.
struct EntryBlocks {
  static constexpr std::size_t kLanes = EntryChainGroup::kMaxChains;
  static constexpr std::size_t kBlock = EntryChainGroup::kBlock;
  // A few points apart from a multiple of 4 KiB, so that the chains' stores neither share cache
  // sets nor seem to alias.
  static constexpr std::size_t kStride = 3 * kBlock + 8;
  static constexpr std::size_t kKeyStride = kBlock + 16;

  std::array<double*, kLanes> CoordinatesOf() {
    std::array<double*, kLanes> of;
    for (std::size_t c = 0; c < kLanes; ++c) of[c] = coordinates.data() + c * kStride;
    return of;
  }
  std::array<std::uint32_t*, kLanes> KeysOf() {
    std::array<std::uint32_t*, kLanes> of;
    for (std::size_t c = 0; c < kLanes; ++c) of[c] = keys.data() + c * kKeyStride;
    return of;
  }

  std::array<double, kLanes * kStride> coordinates;
  std::array<std::uint32_t, kLanes * kKeyStride> keys;
  std::array<double, 2 * kBlock> shown;
  std::array<std::uint32_t, kBlock> shown_keys;
};

// Hands `sink` the points of the groups taken from `pool`, as `projection` shows them (null: a 3D
// entry's x and y), until no group is left that another thread does not hold. Between blocks it
// asks keep_going(points drawn so far by this call) and stops when that is false; returns whether
// it went on to the end.
template <ShownPointSink Sink, class KeepGoing>
requires std::predicate<KeepGoing&, std::uint64_t>
bool DrawEntryGroups(ChainPool<EntryChainGroup>& pool, GroupFailures& failures,
                     const ifs::Projection* projection, Sink& sink, KeepGoing&& keep_going) {
  constexpr std::size_t kLanes = EntryBlocks::kLanes;
  constexpr std::size_t kBlock = EntryBlocks::kBlock;
  const auto blocks = std::make_unique<EntryBlocks>();
  const std::array<double*, kLanes> coordinates_of = blocks->CoordinatesOf();
  const std::array<std::uint32_t*, kLanes> keys_of = blocks->KeysOf();
  std::array<std::size_t, kLanes> counts;
  std::uint64_t drawn = 0;
  while (std::unique_ptr<EntryChainGroup> group = pool.Take()) {
    if (failures.Before(group->First())) {
      pool.Drop(std::move(group));
      continue;
    }
    const std::size_t dimensions = group->Dimensions();
    bool failed = false;
    for (std::uint64_t segment = 0; segment < EntryChainGroup::kSegmentPoints; segment += kBlock) {
      std::size_t points = 0;
      try {
        points = group->Next(coordinates_of, keys_of, counts);
      } catch (const std::bad_alloc&) {
        pool.Give(std::move(group));  // unstarted, for a thread with memory to spare
        throw;
      } catch (...) {
        failures.Record(group->First(), group->Last(), std::current_exception());
        failed = true;
        break;
      }
      if (points == 0) break;
      for (std::size_t c = 0; c < group->Size(); ++c) {
        if (counts[c] == 0) continue;
        if (projection == nullptr) {
          sink(coordinates_of[c], dimensions, keys_of[c], counts[c]);
          continue;
        }
        // The points as the projection shows them; those it drops go.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < counts[c]; ++i) {
          const double* p = coordinates_of[c] + i * dimensions;
          ifs::Point point;
          if (!projection->Show(p[0], p[1], p[2], point)) continue;
          blocks->shown[2 * kept] = point.x;
          blocks->shown[2 * kept + 1] = point.y;
          blocks->shown_keys[kept++] = keys_of[c][i];
        }
        sink(blocks->shown.data(), 2, blocks->shown_keys.data(), kept);
      }
      drawn += points;
      if (!keep_going(drawn)) {
        pool.Give(std::move(group));
        return false;
      }
    }
    if (failed) {
      pool.Drop(std::move(group));
    } else {
      pool.Give(std::move(group));
    }
  }
  return true;
}

}  // namespace render
