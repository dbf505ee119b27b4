#pragma once
// The convex hull of an entry's attractor, from its maps alone: the least convex set that holds
// its images under the maps. It is grown from the hull of the maps' fixed points, each step
// taking the hull of what it held and the images of its new corners, until what is still to come
// is below kHullTolerance of its width. A 2D entry's hull is a convex polygon, a 3D entry's a
// polytope given by its corners; either may be a point or a segment.
//
// The hulls are taken exactly (integer predicates) on a grid, 2^60 cells across a ball that every
// map takes into itself for 2D and 2^40 for 3D. The corners are images of the fixed points, and
// so points of the attractor up to the rounding of extended arithmetic, and every point of the
// attractor lies within `error` of the hull: error = s (B + 2 delta) / (1 - s) + 2 delta, with s
// the largest norm of the maps' linear parts, delta the farthest a point lies from its grid point
// and B a bound on how far the corners found last lie outside the hull before them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ifs/entry.hpp"

namespace ifs {

struct HullPoint {
  long double x, y, z;
  friend bool operator==(const HullPoint&, const HullPoint&) = default;
};

struct AttractorHull {
  Dimensions dimensions;
  // 2D: counterclockwise from the least in (x, y) order, z = 0; 3D: in no particular order.
  std::vector<HullPoint> corners;
  long double error;  // the attractor lies within this distance of the hull
  std::size_t steps;  // of growth after the fixed points' hull
};

inline constexpr long double kHullTolerance = 1e-10L;  // of the hull's largest width
inline constexpr std::size_t kMaxHullSteps = 10'000;
inline constexpr std::size_t kMaxHullCorners = std::size_t{1} << 16;
inline constexpr std::uint64_t kMaxHullImages = std::uint64_t{1} << 24;  // maps times corners

// The hull of the attractor of the maps i of `entry` with chosen[i] (one mark a map). nullopt when
// no map is chosen, when a chosen map's linear part has a norm of 1 or more (it may not contract:
// the attractor, if any, is to be measured), when a point leaves the finite doubles, or when the
// hull does not settle within the bounds above or `max_images` images of corners.
std::optional<AttractorHull> FindAttractorHull(const Entry& entry, std::span<const bool> chosen,
                                               std::uint64_t max_images = kMaxHullImages);

}  // namespace ifs
