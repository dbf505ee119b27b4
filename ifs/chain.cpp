/*
 * Readies a chain for plotting by copying the entry's maps and running its first steps into a sink
 * that drops them.
 */
#include "ifs/chain.hpp"

#include <algorithm>
#include <ranges>
#include <string>

#include "ifs/error.hpp"

namespace ifs {
namespace {

std::vector<long double> Weights(const Entry& entry) {
  std::vector<long double> weights;
  for (const AffineMap& map : entry.maps) weights.push_back(map.weight);
  return weights;
}

}  // namespace

Chain::Chain(const Entry& entry, std::uint32_t seed)
    : choice_(Weights(entry)),
      random_(seed),
      three_d_(entry.dimensions == Dimensions::k3D),
      name_(entry.name) {
  // Same order as in Weights, because the index drawn from choice_ is used on maps_.
  for (const AffineMap& map : entry.maps) {
    Coefficients c;
    std::ranges::copy(&map.linear[0][0], &map.linear[0][0] + 9, &c.m[0][0]);
    std::ranges::copy(map.translation, c.t);
    maps_.push_back(c);
  }
  NoSink unplotted;
  // Needs maps_ filled. These steps count in step_, so the first plotted point is step 101.
  Plot(kUnplottedPoints, unplotted);
}

void Chain::Diverged(std::uint64_t step) const {
  throw Error("the points of the entry '" + name_ + "' leave the finite numbers at step " +
              std::to_string(step) + ": one of its maps expands");
}

}  // namespace ifs
