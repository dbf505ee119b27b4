/*
 * Turns weights 3, -1, 2, whose running sums are 3, 2, 4, into the sorted maxima 3, 3, 4 that For
 * searches.
 */
#include "ifs/map_choice.hpp"

#include <algorithm>

namespace ifs {

MapChoice::MapChoice(std::span<const long double> weights) : last_(weights.size() - 1) {
  long double sum = 0;
  long double maximum = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    sum += weights[i];
    maximum = i == 0 ? sum : std::max(maximum, sum);
    running_maxima_.push_back(maximum);
  }
}

}  // namespace ifs
