#pragma once
// Which maps of an entry the chaos game can pick at all: those that some random real, a 32-bit
// output times 2^-32, selects by the running sum of the weights (ifs::MapChoice). A map whose
// weight gives it no such real plays no part in the attractor that is drawn.

#include <span>

namespace ifs {

// chosen[i] is whether map i, of the maps with `weights`, is picked by some random real.
// `chosen` has one element a weight.
void MarkChosenMaps(std::span<const long double> weights, std::span<bool> chosen);

}  // namespace ifs
