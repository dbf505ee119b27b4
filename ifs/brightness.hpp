#pragma once
// The brightness of a sample hit n times when the most hit sample has n_max hits:
// (log(1 + n) / log(1 + n_max)) raised to 1 / gamma, in [0, 1]; 0 for every n when n_max is 0.

#include <cstdint>
#include <vector>

namespace ifs {

class Brightness {
 public:
  // Throws Error unless gamma is within kMinGamma to kMaxGamma.
  Brightness(std::uint32_t n_max, double gamma);

  double operator()(std::uint32_t n) const { return n < table_.size() ? table_[n] : Of(n); }

 private:
  double Of(std::uint32_t n) const;

  double log_max_;
  double inverse_gamma_;
  std::vector<double> table_;  // the first counts, worked out once
};

}  // namespace ifs
