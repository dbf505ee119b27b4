#pragma once
// Which map a random real r picks: the first whose running sum of weights, in file order and in
// 80-bit extended arithmetic, reaches r (r <= sum); when none does, the last map. Negative and
// zero weights are allowed and only shift the running sum.

#include <cstddef>
#include <span>
#include <vector>

namespace ifs {

class MapChoice {
 public:
  explicit MapChoice(std::span<const long double> weights);

  std::size_t For(double r) const {
    // The first running sum that reaches r is also the first running maximum that does, and
    // the running maxima are sorted: the maps before it are those whose maximum is below r.
    const long double real = r;
    if (last_ <= kCounted) {
      // Counted without branches: a random r would mispredict every branch of a search.
      std::size_t below = 0;
      for (std::size_t i = 0; i < last_; ++i) below += running_maxima_[i] < real;
      return below;
    }
    std::size_t low = 0;
    std::size_t high = last_;
    while (low < high) {
      const std::size_t middle = (low + high) / 2;
      if (real <= running_maxima_[middle]) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  }

 private:
  static constexpr std::size_t kCounted = 8;

  std::vector<long double> running_maxima_;
  std::size_t last_;
};

}  // namespace ifs
