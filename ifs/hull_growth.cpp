#include "ifs/hull_growth.hpp"

#include <algorithm>
#include <cmath>

namespace ifs {
namespace {

struct Vector {
  long double x, y, z;
};

Vector operator-(const HullPoint& a, const HullPoint& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
long double Dot(const Vector& a, const Vector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vector Cross(const Vector& a, const Vector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Side SideThrough(const HullPoint& a, const Vector& normal) {
  const long double length = std::sqrt(Dot(normal, normal));
  const Vector n{normal.x / length, normal.y / length, normal.z / length};
  return {{n.x, n.y, n.z}, n.x * a.x + n.y * a.y + n.z * a.z};
}

HullPoint Centroid(const std::vector<Candidate>& corners) {
  long double x = 0, y = 0, z = 0;
  for (const Candidate& c : corners) x += c.p.x, y += c.p.y, z += c.p.z;
  const long double n = static_cast<long double>(corners.size());
  return {x / n, y / n, z / n};
}

// Where the ray from `inner`, inside the hull, towards p crosses the line or plane of `side`, as
// a multiple of p - inner; infinite if it runs away from it. The ray leaves the hull at the
// least of these over all sides, and no sooner over some of them.
long double Crossing(const Side& side, const HullPoint& inner, const Vector& ray) {
  const long double along = side.n[0] * ray.x + side.n[1] * ray.y + side.n[2] * ray.z;
  if (along <= 0) return INFINITY;
  const long double room =
      side.offset - (side.n[0] * inner.x + side.n[1] * inner.y + side.n[2] * inner.z);
  return std::max(room, 0.0L) / along;
}

long double Outside(long double exit, const Vector& ray) {
  return exit >= 1 ? 0 : (1 - exit) * std::sqrt(Dot(ray, ray));
}

}  // namespace

Grid::Grid(const HullPoint& origin, long double radius, int bits, int dimensions)
    : origin_(origin), bound_(std::ldexp(1.0L, bits)) {
  int exponent;
  std::frexp(radius, &exponent);  // radius < 2^exponent
  scale_ = std::ldexp(1.0L, bits - exponent);
  delta_ = std::sqrt(static_cast<long double>(dimensions)) / 2 / scale_;
}

bool Grid::Snap(const HullPoint& p, GridPoint3& g) const {
  const long double v[3] = {(p.x - origin_.x) * scale_, (p.y - origin_.y) * scale_,
                            (p.z - origin_.z) * scale_};
  // Written so that NaN fails too.
  for (const long double c : v) {
    if (!(std::fabs(c) <= bound_)) return false;
  }
  g = {std::llround(v[0]), std::llround(v[1]), std::llround(v[2])};
  return true;
}

bool Deeper(const std::vector<Side>& sides, const HullPoint& q, long double depth) {
  if (sides.empty()) return false;
  for (const Side& side : sides) {
    if (side.offset - (side.n[0] * q.x + side.n[1] * q.y + side.n[2] * q.z) < depth) return false;
  }
  return true;
}

void PlaneGrowth::Offer(const Candidate& c, GridPoint3 g) {
  const GridPoint2 q{g.x, g.y};
  if (InsideOrOn(corner_grid_, q)) return;
  offered_.push_back(c);
  offered_grid_.push_back(q);
}

void PlaneGrowth::Settle() {
  const std::vector<Candidate> before = corners_;
  const std::vector<Side> before_sides = std::move(sides_);
  // The corners go first, so that of equal grid points the one found before stays.
  std::vector<Candidate> all = corners_;
  all.insert(all.end(), offered_.begin(), offered_.end());
  std::vector<GridPoint2> all_grid = corner_grid_;
  all_grid.insert(all_grid.end(), offered_grid_.begin(), offered_grid_.end());
  const std::size_t old = corners_.size();
  corners_.clear(), corner_grid_.clear(), is_new_.clear();
  for (const std::size_t i : PlaneHull(all_grid)) {
    corners_.push_back(all[i]);
    corner_grid_.push_back(all_grid[i]);
    is_new_.push_back(i >= old);
  }
  offered_.clear(), offered_grid_.clear();
  sides_.clear(), spoke_length_.clear();
  if (corners_.size() >= 3) {
    for (std::size_t i = 0; i < corners_.size(); ++i) {
      const HullPoint& a = corners_[i].p;
      const HullPoint& b = corners_[(i + 1) % corners_.size()].p;
      sides_.push_back(SideThrough(a, {b.y - a.y, a.x - b.x, 0}));
      const Vector spoke = a - corners_[0].p;
      spoke_length_.push_back(std::sqrt(Dot(spoke, spoke)));
    }
  }
  LowerBounds(before, before_sides);
}

bool PlaneGrowth::SurelyInside(const HullPoint& p, long double margin) const {
  // The fan of triangles from the first corner, as the grid's test, but in extended arithmetic
  // and asking for the margin from each side of the triangle found: that triangle lies inside.
  const std::size_t n = corners_.size();
  if (n < 3) return false;
  const HullPoint& o = corners_[0].p;
  const Vector v = p - o;
  // How far p lies to the left of the spoke to corner k, times its length.
  const auto left_of = [&](std::size_t k) {
    const Vector spoke = corners_[k].p - o;
    return spoke.x * v.y - spoke.y * v.x;
  };
  if (left_of(1) < margin * spoke_length_[1] || -left_of(n - 1) < margin * spoke_length_[n - 1]) {
    return false;
  }
  std::size_t low = 1, high = n - 1;
  while (high - low > 1) {
    const std::size_t middle = (low + high) / 2;
    (left_of(middle) > 0 ? low : high) = middle;
  }
  const Side& side = sides_[low];
  return left_of(low) >= margin * spoke_length_[low] &&
         -left_of(high) >= margin * spoke_length_[high] &&
         side.offset - (side.n[0] * p.x + side.n[1] * p.y) >= margin;
}

void PlaneGrowth::LowerBounds(const std::vector<Candidate>& before,
                              const std::vector<Side>& sides) {
  if (sides.empty()) return;
  // Seen from the centroid, the corners before and the corners now both turn counterclockwise:
  // the side a ray from it leaves by, the one from corner k to k + 1, is found by walking both
  // together. Its neighbours are tried too, for rounding near a corner.
  const HullPoint inner = Centroid(before);
  const std::size_t n = before.size();
  const auto ray_to = [&](const HullPoint& p) { return p - inner; };
  const auto in_wedge = [&](std::size_t k, const Vector& r) {
    const Vector a = ray_to(before[k].p), b = ray_to(before[(k + 1) % n].p);
    return a.x * r.y - a.y * r.x >= 0 && r.x * b.y - r.y * b.x > 0;
  };
  std::size_t k = 0;
  for (std::size_t i = 0; i < corners_.size(); ++i) {
    if (!is_new_[i]) continue;
    const Vector ray = ray_to(corners_[i].p);
    for (std::size_t turn = 0; turn < n && !in_wedge(k, ray); ++turn) k = (k + 1) % n;
    // A side missed would give a crossing too far out; rounding that hides every wedge leaves
    // the bound as it is.
    if (!in_wedge(k, ray)) continue;
    long double exit = INFINITY;
    for (std::size_t j = 0; j < 3; ++j) {
      exit = std::min(exit, Crossing(sides[(k + n + j - 1) % n], inner, ray));
    }
    corners_[i].outside = std::min(corners_[i].outside, Outside(exit, ray));
  }
}

void SpaceGrowth::Focus(const HullPoint& q, long double radius) {
  near_.clear();
  for (const Side& side : sides_) {
    if (side.offset - (side.n[0] * q.x + side.n[1] * q.y + side.n[2] * q.z) < radius) {
      near_.push_back(side);
    }
  }
  // The hull's own test goes through every side.
  focused_ = near_.size() <= sides_.size() / 2;
}

bool SpaceGrowth::SurelyInside(const HullPoint& p, long double margin) const {
  return focused_ && Deeper(near_, p, margin);
}

void SpaceGrowth::Offer(const Candidate& c, GridPoint3 g) {
  if (hull_.Insert(g, inserted_.size())) inserted_.push_back(c);
}

void SpaceGrowth::Settle() {
  const HullPoint inner = corners_.empty() ? HullPoint{} : Centroid(corners_);
  const std::vector<Side> before_sides = std::move(sides_);
  corners_.clear(), is_new_.clear();
  for (const std::size_t id : hull_.Corners()) {
    corners_.push_back(inserted_[id]);
    is_new_.push_back(id >= step_start_);
  }
  step_start_ = inserted_.size();
  sides_.clear();
  if (hull_.Dimension() < 3) return;
  for (const auto& face : hull_.Faces()) {
    const HullPoint &a = inserted_[face[0]].p, &b = inserted_[face[1]].p, &c = inserted_[face[2]].p;
    sides_.push_back(SideThrough(a, Cross(b - a, c - a)));
  }
  if (before_sides.empty()) return;
  for (std::size_t i = 0; i < corners_.size(); ++i) {
    if (!is_new_[i]) continue;
    const Vector ray = corners_[i].p - inner;
    long double exit = INFINITY;
    for (const Side& side : before_sides) exit = std::min(exit, Crossing(side, inner, ray));
    corners_[i].outside = std::min(corners_[i].outside, Outside(exit, ray));
  }
}

}  // namespace ifs
