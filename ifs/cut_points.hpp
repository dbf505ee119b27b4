#pragma once
// MapChoice's pick made from the generator's 32-bit output u in integers alone: for every u, the
// map that MapChoice(weights).For(u * 2^-32) picks, by comparing u against limits worked out
// exactly from the same extended running sums.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ifs {

class CutPoints {
 public:
  // The weights as MapChoice takes them, at least one.
  explicit CutPoints(std::span<const long double> weights);

  // The map that MapChoice(weights).For(u * 0x1p-32) picks.
  std::size_t For(std::uint32_t u) const {
    if (buckets_.empty()) {
      std::size_t map = first_;
      for (const std::uint32_t limit : limits_) map += u > limit;
      return map;
    }
    std::size_t map = buckets_[u >> kBucketShift];
    // A bucket holds few cuts; the limits end in one that no output exceeds.
    while (u > limits_[map - first_]) ++map;
    return map;
  }

  // For(outputs[i]) into maps[i], for i < count.
  void ForAll(const std::uint32_t* outputs, std::uint32_t* maps, std::size_t count) const;

  std::size_t Maps() const { return maps_; }
  // How many of the 2^32 outputs pick the map: none for a map whose outputs form an empty range.
  std::uint64_t OutputsOf(std::size_t map) const;
  bool CanChoose(std::size_t map) const { return OutputsOf(map) != 0; }

  // The map is First() plus the number of Limits() that u exceeds; the limits are sorted.
  std::size_t First() const { return first_; }
  std::span<const std::uint32_t> Limits() const {
    return {limits_.data(), limits_.size() - (buckets_.empty() ? 0 : 1)};
  }

 private:
  // Up to this many limits, each output is compared against all of them; beyond, a table by the
  // output's top bits tells where to start.
  static constexpr std::size_t kCompared = 8;
  static constexpr int kBucketShift = 22;

  std::size_t maps_;
  std::size_t first_ = 0;               // the maps before it are never picked
  std::vector<std::uint32_t> limits_;   // with the sentinel 2^32 - 1 after them where tabled
  std::vector<std::uint32_t> buckets_;  // the map of the lowest output of each bucket
};

}  // namespace ifs
