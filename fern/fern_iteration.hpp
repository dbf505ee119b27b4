#pragma once
// One step of the fern's chaos game: the point moves under one of four affine maps, picked by a
// random real r in [0, 1). Pure computation, exact to the bit: every coefficient and threshold is
// an 80-bit extended real and each new coordinate is rounded to a double only when stored.

#include <cstdint>
#include <limits>

namespace fern {

static_assert(std::numeric_limits<long double>::digits == 64,
              "The fern is defined in 80-bit extended arithmetic: this compiler's long double is "
              "not the x87 extended type, so it would draw a subtly different fern.");

// A point in fern units: x grows to the right, y grows upward.
struct FernPoint {
  double x;
  double y;
  friend bool operator==(const FernPoint&, const FernPoint&) = default;
};

inline constexpr FernPoint kFernStart{1.0, 0.0};

// The number, 1 to 4, of the map that a random real picks. The thresholds are extended reals
// that no multiple of 2^-32 equals, so no random real ever lies on one.
inline int FernMapFor(double r) {
  if (r <= 0.85L) return 1;
  if (r <= 0.92L) return 2;
  if (r <= 0.99L) return 3;
  return 4;
}

// The same choice made from the generator's 32-bit output u (r = u * 2^-32) in integers alone:
// each threshold compared against is the largest u whose real lies at or below the extended one.
inline constexpr std::uint32_t kFernMapLimits[3] = {3650722201u, 3951369912u, 4252017623u};
inline constexpr int FernMapForOutput(std::uint32_t u) {
  return 1 + (u > kFernMapLimits[0]) + (u > kFernMapLimits[1]) + (u > kFernMapLimits[2]);
}

inline FernPoint NextFernPoint(FernPoint p, double r) {
  const long double x = p.x;  // both new coordinates come from the old point
  const long double y = p.y;
  switch (FernMapFor(r)) {
    case 1:
      return {static_cast<double>(0.84L * x - 0.045L * y),
              static_cast<double>(0.045L * x + 0.86L * y + 1.6L)};
    case 2:
      return {static_cast<double>(0.25 * x - 0.26L * y),
              static_cast<double>(0.23L * x + 0.25 * y + 1.6L)};
    case 3:
      return {static_cast<double>(-0.135L * x + 0.28L * y),
              static_cast<double>(0.26L * x + 0.245L * y + 0.44L)};
    default:
      return {0.0, static_cast<double>(0.16L * y)};
  }
}

}  // namespace fern
