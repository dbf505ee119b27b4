#include "ifs/brightness.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "ifs/error.hpp"
#include "ifs/limits.hpp"

namespace ifs {

namespace {

double MeanOfLit(std::span<const std::uint32_t> counts, std::uint32_t& largest) {
  // In integers, so that the mean is the same whatever the order of the samples.
  std::uint64_t sum = 0, lit = 0;
  largest = 0;
  for (const std::uint32_t n : counts) {
    sum += n;
    lit += n != 0;
    largest = std::max(largest, n);
  }
  return lit == 0 ? 0 : static_cast<double>(sum) / static_cast<double>(lit);
}

}  // namespace

Brightness::Brightness(std::span<const std::uint32_t> counts, double gamma, double exposure)
    : inverse_gamma_(1.0 / gamma) {
  if (!(gamma >= kMinGamma && gamma <= kMaxGamma)) {
    std::ostringstream message;
    message << "a gamma of " << gamma << " is outside " << kMinGamma << " to " << kMaxGamma;
    throw Error(message.str());
  }
  if (!(exposure >= kMinExposure && exposure <= kMaxExposure)) {
    std::ostringstream message;
    message << "an exposure of " << exposure << " is outside " << kMinExposure << " to "
            << kMaxExposure;
    throw Error(message.str());
  }
  std::uint32_t largest = 0;
  mean_ = MeanOfLit(counts, largest);
  per_count_ = mean_ > 0 ? exposure / mean_ : 0;
  constexpr std::uint32_t kTabled = 1u << 16;
  table_.resize(std::min(largest, kTabled - 1) + std::size_t{1});
  for (std::uint32_t n = 0; n < table_.size(); ++n) table_[n] = Of(n);
}

double Brightness::Of(std::uint32_t n) const {
  if (n == 0) return 0;
  // The library's log and pow give the same bits for the same argument, so the table and this
  // agree and a picture is the same on every run.
  const double level = std::log1p(per_count_ * n) / std::log1p(kWhiteDensity);
  return std::min(1.0, std::pow(level, inverse_gamma_));
}

}  // namespace ifs
