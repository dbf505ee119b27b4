#pragma once
// The hull that FindAttractorHull grows, in the plane or in space: points are offered with their
// grid points during a step, the hull is taken exactly on the grid when the step settles, and its
// corners, sides and cover are then given in the points' own coordinates.

#include <cstdint>
#include <vector>

#include "ifs/attractor_hull.hpp"
#include "ifs/grid_hull.hpp"

namespace ifs {

// A point of the growth with a bound on how far it lies outside the hull of the step before.
struct Candidate {
  HullPoint p;
  long double outside;
};

// Grid coordinates about an origin for points within `radius` of it, 2^bits across the radius;
// a power of two per unit, so that the scaling is exact.
class Grid {
 public:
  Grid(const HullPoint& origin, long double radius, int bits, int dimensions);
  // False if `p` is beyond the bound of the grid.
  bool Snap(const HullPoint& p, GridPoint3& g) const;
  long double Delta() const { return delta_; }  // how far a point lies from its grid point

 private:
  HullPoint origin_;
  long double bound_;
  long double scale_;
  long double delta_;
};

// An edge of a polygon or a face of a polytope: the outward unit normal and n . p on it.
struct Side {
  long double n[3];
  long double offset;
};

// Whether the ball about `q` of radius `depth` lies inside every side; never without sides.
bool Deeper(const std::vector<Side>& sides, const HullPoint& q, long double depth);

// Both growths, when a step settles, lower the bound of each new corner to how far it lies
// outside the hull before along the ray from that hull's centroid, at least its distance to it.

// A 2D entry's growth: the images inside the hull so far are left out at once, and a step
// settles to the hull of the corners and the images kept.
class PlaneGrowth {
 public:
  static constexpr int kBits = 60;

  void Offer(const Candidate& c, GridPoint3 g);
  void Settle();
  const std::vector<Candidate>& Corners() const { return corners_; }
  const std::vector<bool>& IsNew() const { return is_new_; }  // found in the last step
  const std::vector<Side>& Sides() const { return sides_; }   // none for a point or a segment

  // A quick test, for points about to be offered that lie within `radius` of `q`: true only if
  // `p` lies inside the hull at least `margin` from its edges (false may mean either).
  void Focus(const HullPoint&, long double) {}
  bool SurelyInside(const HullPoint& p, long double margin) const;

 private:
  void LowerBounds(const std::vector<Candidate>& before, const std::vector<Side>& sides);

  std::vector<Candidate> corners_;  // counterclockwise
  std::vector<GridPoint2> corner_grid_;
  std::vector<bool> is_new_;
  std::vector<Candidate> offered_;
  std::vector<GridPoint2> offered_grid_;
  std::vector<Side> sides_;
  std::vector<long double> spoke_length_;  // from the first corner to each
};

// A 3D entry's growth: each image goes into the hull at once, and is kept if it lies outside.
class SpaceGrowth {
 public:
  static constexpr int kBits = 40;

  void Offer(const Candidate& c, GridPoint3 g);
  void Settle();
  const std::vector<Candidate>& Corners() const { return corners_; }
  const std::vector<bool>& IsNew() const { return is_new_; }
  const std::vector<Side>& Sides() const { return sides_; }  // none below three dimensions

  // As the plane's; here the sides that the ball reaches past are picked out first.
  void Focus(const HullPoint& q, long double radius);
  bool SurelyInside(const HullPoint& p, long double margin) const;

 private:
  SpaceHull hull_;
  std::vector<Candidate> inserted_;  // by id
  std::size_t step_start_ = 0;
  std::vector<Candidate> corners_;
  std::vector<bool> is_new_;
  std::vector<Side> sides_;
  std::vector<Side> near_;
  bool focused_ = false;  // on few enough sides to be worth a test
};

}  // namespace ifs
