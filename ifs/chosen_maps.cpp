#include "ifs/chosen_maps.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "ifs/map_choice.hpp"

namespace ifs {

void MarkChosenMaps(std::span<const long double> weights, std::span<bool> chosen) {
  if (weights.empty() || chosen.size() != weights.size()) {
    throw std::invalid_argument("MarkChosenMaps: one mark for each of at least one weight");
  }
  std::ranges::fill(chosen, false);
  const MapChoice choice(weights);
  const auto pick = [&](std::uint64_t k) { return choice.For(static_cast<double>(k) * 0x1p-32); };
  // The map picked never falls as the real grows: each map picked is found by a search for the
  // first real past the previous one's.
  constexpr std::uint64_t kLast = 0xFFFF'FFFFu;
  std::uint64_t k = 0;
  for (;;) {
    const std::size_t map = pick(k);
    chosen[map] = true;
    if (pick(kLast) == map) return;
    std::uint64_t low = k, high = kLast;  // pick(low) == map, pick(high) > map
    while (high - low > 1) {
      const std::uint64_t middle = low + (high - low) / 2;
      (pick(middle) == map ? low : high) = middle;
    }
    k = high;
  }
}

}  // namespace ifs
