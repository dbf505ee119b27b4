#include "ifs/cut_points.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ifs {
namespace {

constexpr std::uint32_t kNever = std::numeric_limits<std::uint32_t>::max();

// MapChoice counts the maps before the one picked as those whose running maximum m lies below
// r = u * 2^-32. For m >= 0 that is u > m * 2^32, a product exact in extended arithmetic (a power
// of two; one beyond the extended range is infinite and still compares the same), so u > floor of
// it, which no output exceeds once it reaches 2^32 - 1.
std::uint32_t LimitOf(long double maximum) {
  const long double scaled = std::floor(std::ldexp(maximum, 32));
  if (scaled >= kNever) return kNever;
  return static_cast<std::uint32_t>(scaled);
}

// first plus the number of the N limits that each output exceeds: with N fixed, the compiler
// keeps the limits in registers and makes the loop a few vector compares for four outputs.
template <std::size_t N>
void CountAbove(std::uint32_t first, const std::uint32_t* limits, const std::uint32_t* outputs,
                std::uint32_t* maps, std::size_t count) {
  std::array<std::uint32_t, N> kept;
  for (std::size_t j = 0; j < N; ++j) kept[j] = limits[j];
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t map = first;
    for (std::size_t j = 0; j < N; ++j) map += outputs[i] > kept[j];
    maps[i] = map;
  }
}

}  // namespace

CutPoints::CutPoints(std::span<const long double> weights) : maps_(weights.size()) {
  // The running maxima exactly as MapChoice forms them.
  std::vector<long double> maxima;
  long double sum = 0;
  long double maximum = 0;
  for (std::size_t i = 0; i + 1 < weights.size(); ++i) {
    sum += weights[i];
    maximum = i == 0 ? sum : std::max(maximum, sum);
    maxima.push_back(maximum);
  }
  if (!maxima.empty() && std::isnan(maxima.front())) {
    // A first weight NaN leaves every maximum NaN, never below r nor at or above it: MapChoice's
    // count of the few maps then finds none below, its search of the many ends at the last.
    if (maxima.size() > kCompared) first_ = maxima.size();
    maxima.clear();
  }
  // Maxima below 0 lie below every r: their maps come first and are never picked.
  for (const long double m : maxima) {
    if (m < 0) {
      ++first_;
    } else {
      limits_.push_back(LimitOf(m));
    }
  }
  if (limits_.size() <= kCompared) return;
  limits_.push_back(kNever);
  buckets_.resize(std::size_t{1} << (32 - kBucketShift));
  std::size_t map = first_;
  for (std::size_t b = 0; b < buckets_.size(); ++b) {
    const auto lowest = static_cast<std::uint32_t>(b << kBucketShift);
    while (lowest > limits_[map - first_]) ++map;
    buckets_[b] = static_cast<std::uint32_t>(map);
  }
}

void CutPoints::ForAll(const std::uint32_t* outputs, std::uint32_t* maps, std::size_t count) const {
  if (!buckets_.empty()) {
    for (std::size_t i = 0; i < count; ++i) maps[i] = static_cast<std::uint32_t>(For(outputs[i]));
    return;
  }
  const auto first = static_cast<std::uint32_t>(first_);
  const std::uint32_t* const limits = limits_.data();
  switch (limits_.size()) {
    case 0:
      return CountAbove<0>(first, limits, outputs, maps, count);
    case 1:
      return CountAbove<1>(first, limits, outputs, maps, count);
    case 2:
      return CountAbove<2>(first, limits, outputs, maps, count);
    case 3:
      return CountAbove<3>(first, limits, outputs, maps, count);
    case 4:
      return CountAbove<4>(first, limits, outputs, maps, count);
    case 5:
      return CountAbove<5>(first, limits, outputs, maps, count);
    case 6:
      return CountAbove<6>(first, limits, outputs, maps, count);
    case 7:
      return CountAbove<7>(first, limits, outputs, maps, count);
    default:
      return CountAbove<kCompared>(first, limits, outputs, maps, count);
  }
}

std::uint64_t CutPoints::OutputsOf(std::size_t map) const {
  if (map < first_ || map >= maps_) return 0;
  const std::span<const std::uint32_t> limits = Limits();
  const std::size_t j = map - first_;
  // The outputs that pick it: above the limit before (if any), at most its own (if any).
  const std::uint64_t lowest = j == 0 ? 0 : std::uint64_t{limits[j - 1]} + 1;
  const std::uint64_t highest = j < limits.size() ? limits[j] : kNever;
  return lowest <= highest ? highest - lowest + 1 : 0;
}

}  // namespace ifs
