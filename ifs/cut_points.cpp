#include "ifs/cut_points.hpp"

#include <algorithm>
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
  // One pass a limit over the whole run, which the compiler makes a few vector compares.
  const auto first = static_cast<std::uint32_t>(first_);
  for (std::size_t i = 0; i < count; ++i) maps[i] = first;
  for (const std::uint32_t limit : limits_) {
    for (std::size_t i = 0; i < count; ++i) maps[i] += outputs[i] > limit;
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
