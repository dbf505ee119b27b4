#pragma once
// The brightness of a sample hit n times, in [0, 1]: its density relative to the mean count m of
// the lit samples, times the exposure E, on a log scale that reaches white at kWhiteDensity times
// the mean density: b = min(1, (log(1 + E n / m) / log(1 + kWhiteDensity))^(1 / gamma)), and 0 for
// n = 0. The mean grows with the points as every count does, so drawing more points only lowers
// the noise; a sample of K x K to a pixel has a K x K-th of its hits, and so does the mean.

#include <cstdint>
#include <span>
#include <vector>

namespace ifs {

inline constexpr double kWhiteDensity = 8;

class Brightness {
 public:
  // `counts` are the counts of every sample of the picture. Throws Error unless gamma is within
  // kMinGamma to kMaxGamma and the exposure within kMinExposure to kMaxExposure.
  Brightness(std::span<const std::uint32_t> counts, double gamma, double exposure);

  double operator()(std::uint32_t n) const { return n < table_.size() ? table_[n] : Of(n); }
  // The mean count m of the lit samples; 0 where none is lit.
  double MeanLitCount() const { return mean_; }

 private:
  double Of(std::uint32_t n) const;

  double mean_;
  double per_count_;  // E / m
  double inverse_gamma_;
  std::vector<double> table_;  // the first counts, worked out once
};

}  // namespace ifs
