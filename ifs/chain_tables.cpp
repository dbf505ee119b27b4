#include "ifs/chain_tables.hpp"

#include <cmath>

namespace ifs {
namespace {

std::vector<long double> Weights(const Entry& entry) {
  std::vector<long double> weights;
  for (const AffineMap& map : entry.maps) weights.push_back(map.weight);
  return weights;
}

// The rest is at most 11 bits below the leading 53, so a double holds it unless the coefficient
// lies beyond the doubles' normal range; the sum is checked rather than trusted. A zero's rest
// takes its sign, so that the sum keeps it.
SplitCoefficient SplitOf(long double v, bool& exact) {
  const double high = static_cast<double>(v);
  double low = static_cast<double>(v - high);
  if (low == 0) low = std::copysign(0.0, high);
  const long double sum = static_cast<long double>(high) + low;
  exact &= sum == v && std::signbit(sum) == std::signbit(v);
  return {high, low};
}

}  // namespace

ChainTables::ChainTables(const Entry& entry)
    : name_(entry.name), three_d_(entry.dimensions == Dimensions::k3D), cuts_(Weights(entry)) {
  const std::size_t dimensions = Dimensions();
  for (const AffineMap& map : entry.maps) {
    for (std::size_t k = 0; k < dimensions; ++k) {
      for (std::size_t j = 0; j < dimensions; ++j) extended_.push_back(map.linear[k][j]);
      extended_.push_back(map.translation[k]);
    }
  }
  for (const long double v : extended_) split_.push_back(SplitOf(v, splits_exactly_));
  for (std::size_t m = 1; m < cuts_.Maps(); ++m) {
    if (cuts_.OutputsOf(m) > cuts_.OutputsOf(favourite_)) favourite_ = m;
  }
}

}  // namespace ifs
