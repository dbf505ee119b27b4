#include "ifs/brightness.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "ifs/error.hpp"
#include "ifs/limits.hpp"

namespace ifs {

Brightness::Brightness(std::uint32_t n_max, double gamma)
    : log_max_(std::log(1.0 + n_max)), inverse_gamma_(1.0 / gamma) {
  if (!(gamma >= kMinGamma && gamma <= kMaxGamma)) {
    std::ostringstream message;
    message << "a gamma of " << gamma << " is outside " << kMinGamma << " to " << kMaxGamma;
    throw Error(message.str());
  }
  constexpr std::uint32_t kTabled = 1u << 16;
  table_.resize(std::min(n_max, kTabled - 1) + std::size_t{1});
  for (std::uint32_t n = 0; n < table_.size(); ++n) table_[n] = Of(n);
}

double Brightness::Of(std::uint32_t n) const {
  if (n == 0) return 0;  // also when n_max is 0, where the quotient would be 0 / 0
  // The library's log and pow give the same bits for the same argument, so the table and this
  // agree and a picture is the same on every run.
  return std::pow(std::log(1.0 + n) / log_max_, inverse_gamma_);
}

}  // namespace ifs
