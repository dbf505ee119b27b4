#pragma once
// The extent of an attractor as it is shown, from its hull: for a 2D entry its own x and y; for a
// 3D entry its points turned and seen as a Projection shows them. The extreme values of a turn,
// and of a perspective's x' D / (D - z'), over a polytope in front of the viewer lie at its
// corners, which are shown as points are and rounded to the nearest double as points are.

#include <optional>

#include "ifs/attractor_hull.hpp"
#include "ifs/projection.hpp"
#include "ifs/view.hpp"

namespace ifs {

// The region that holds the hull as shown; `projection` plays no part for a 2D entry. nullopt in
// perspective when the hull, widened by its error, reaches z' >= D: points of the attractor may
// then be dropped or come as close to the viewer's plane as they like, and the shown extent has
// no bound that the hull can give (the caller measures instead); nullopt too when the extent
// leaves the finite doubles.
std::optional<Region> ShownExtent(const AttractorHull& hull, const Projection& projection = {});

}  // namespace ifs
