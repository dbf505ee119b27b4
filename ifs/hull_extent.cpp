#include "ifs/hull_extent.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ifs {

std::optional<Region> ShownExtent(const AttractorHull& hull, const Projection& projection) {
  if (hull.corners.empty()) throw std::invalid_argument("ShownExtent: a hull has corners");
  const bool turned = hull.dimensions == Dimensions::k3D;
  long double x_min = INFINITY, y_min = INFINITY, x_max = -INFINITY, y_max = -INFINITY;
  for (const HullPoint& c : hull.corners) {
    Projection::Extended shown{c.x, c.y};
    if (turned) {
      // Turning keeps distances, so the attractor's z' is at most a corner's plus the error.
      if (projection.Perspective() &&
          !(projection.Turn(c.x, c.y, c.z).z + hull.error < projection.Distance())) {
        return std::nullopt;
      }
      projection.ShowExtended(c.x, c.y, c.z, shown);
    }
    x_min = std::min(x_min, shown.x), x_max = std::max(x_max, shown.x);
    y_min = std::min(y_min, shown.y), y_max = std::max(y_max, shown.y);
  }
  // Rounding to nearest never reverses an order, so each point shown stays inside.
  const Region region{static_cast<double>(x_min), static_cast<double>(y_min),
                      static_cast<double>(x_max), static_cast<double>(y_max)};
  if (!std::isfinite(region.x_min) || !std::isfinite(region.y_min) ||
      !std::isfinite(region.x_max) || !std::isfinite(region.y_max)) {
    return std::nullopt;
  }
  return region;
}

}  // namespace ifs
