#pragma once
// The four maps of NextFernPoint in one form, x' = a x + b y and y' = c x + d y + f, so that an
// index picks the map instead of a branch the processor cannot predict. The products, sums and
// roundings are those of NextFernPoint term by term (a difference is the sum with the negated
// coefficient; the stem map's zeros add nothing), except for the sign of a zero in the stem map
// when the old y is negative: StemMapNeedsPlainStep tells that case.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fern/fern_iteration.hpp"

namespace fern {

// Every coefficient on a 16-byte boundary, so that the offsets are the same in 32- and 64-bit
// builds, where an extended real takes 12 and 16 bytes.
struct ExtendedMap {
  alignas(16) long double a;
  alignas(16) long double b;
  alignas(16) long double c;
  alignas(16) long double d;
  alignas(16) long double f;
};

inline constexpr ExtendedMap kExtendedMaps[4] = {
    {0.84L, -0.045L, 0.045L, 0.86L, 1.6L},
    {0.25, -0.26L, 0.23L, 0.25, 1.6L},
    {-0.135L, 0.28L, 0.26L, 0.245L, 0.44L},
    {0.0L, 0.0L, 0.0L, 0.16L, 0.0L},
};

inline const ExtendedMap& ExtendedMapFor(std::uint32_t output) {
  return kExtendedMaps[FernMapForOutput(output) - 1];
}

// Whether the step from `from` by the generator's `output` is one where the single form differs
// from NextFernPoint. Bitwise operators: a branch here would be mispredicted at every stem map.
inline bool StemMapNeedsPlainStep(FernPoint from, std::uint32_t output) {
  return (output > kFernMapLimits[2]) & std::signbit(from.y);
}

// Whether any y of `start` and points[0, count) is negative (or -0): without one, no step of a
// run from `start` through those points needs the plain step. One pass over the signs.
inline bool AnyNegativeY(FernPoint start, const FernPoint* points, std::size_t count) {
  std::uint64_t signs = std::bit_cast<std::uint64_t>(start.y);
  for (std::size_t i = 0; i < count; ++i) signs |= std::bit_cast<std::uint64_t>(points[i].y);
  return (signs >> 63) != 0;
}

inline FernPoint PlainStep(FernPoint from, std::uint32_t output) {
  return NextFernPoint(from, static_cast<double>(output) * 0x1p-32);
}

}  // namespace fern
