#pragma once
// What the chains of one entry need at each step, built once from the entry and shared by every
// group of its chains: the maps' coefficients in the order of a step's arithmetic, extended and as
// pairs of doubles, the cut points that pick a map from a generator output, the entry's name and
// dimensions.

#include <cstddef>
#include <string>
#include <vector>

#include "ifs/cut_points.hpp"
#include "ifs/entry.hpp"

namespace ifs {

// An extended coefficient as the sum of two doubles, its leading 53 bits and the rest: two double
// loads and an add cost the x87 less than one extended load.
struct SplitCoefficient {
  double high, low;
};

class ChainTables {
 public:
  // The only place that reads the entry's maps.
  explicit ChainTables(const Entry& entry);

  const std::string& Name() const { return name_; }
  bool ThreeD() const { return three_d_; }
  std::size_t Dimensions() const { return three_d_ ? 3 : 2; }
  const CutPoints& Cuts() const { return cuts_; }
  std::size_t Maps() const { return cuts_.Maps(); }

  // The coefficients of a map a row at a time: for each new coordinate k, linear[k][0] to
  // linear[k][D - 1], then translation[k]; D (D + 1) of them for D dimensions.
  std::size_t CoefficientsPerMap() const { return Dimensions() * (Dimensions() + 1); }
  const long double* Extended(std::size_t map) const {
    return extended_.data() + map * CoefficientsPerMap();
  }
  // The same as pairs whose sum at 64-bit precision is the coefficient to the bit (sign of a zero
  // included); only where SplitsExactly(), as it does for any coefficient in the doubles' normal
  // range.
  const SplitCoefficient* Split(std::size_t map) const {
    return split_.data() + map * CoefficientsPerMap();
  }
  bool SplitsExactly() const { return splits_exactly_; }

  // The map that the most outputs pick (the first of several such).
  std::size_t Favourite() const { return favourite_; }

 private:
  std::string name_;
  bool three_d_;
  CutPoints cuts_;
  std::vector<long double> extended_;
  std::vector<SplitCoefficient> split_;
  bool splits_exactly_ = true;
  std::size_t favourite_ = 0;
};

}  // namespace ifs
