#include "ifs/grid_hull.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>

namespace ifs {
namespace {

// With |coordinates| <= kPlaneGridBound the differences fit in 62 bits and their products in
// 124; in space, with 40-bit coordinates, a normal takes 84 bits and its product with a point 124.
Int128 Cross(GridPoint2 o, GridPoint2 a, GridPoint2 b) {
  return Int128{a.x - o.x} * (b.y - o.y) - Int128{a.y - o.y} * (b.x - o.x);
}

bool OnSegment(GridPoint2 a, GridPoint2 b, GridPoint2 q) {
  if (Cross(a, b, q) != 0) return false;
  return Int128{q.x - a.x} * (b.x - a.x) + Int128{q.y - a.y} * (b.y - a.y) >= 0 &&
         Int128{q.x - b.x} * (a.x - b.x) + Int128{q.y - b.y} * (a.y - b.y) >= 0;
}

struct Vector3 {
  Int128 x, y, z;
};

Vector3 Difference(GridPoint3 a, GridPoint3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Int128 Dot(const Vector3& a, const Vector3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

Int128 Magnitude(Int128 v) {
  return v < 0 ? -v : v;
}

}  // namespace

std::vector<std::size_t> PlaneHull(std::span<const GridPoint2> points) {
  std::vector<std::size_t> order(points.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The algorithms of <algorithm> rather than std::ranges, which Clang 14 (the fuzzers' compiler)
  // cannot take from this standard library.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::pair(points[a].x, points[a].y) < std::pair(points[b].x, points[b].y);
  });
  order.erase(std::unique(order.begin(), order.end(),
                          [&](std::size_t a, std::size_t b) { return points[a] == points[b]; }),
              order.end());
  if (order.size() <= 2) return order;

  // Andrew's monotone chain: the lower chain left to right, then the upper one back; a turn that
  // is not strictly to the left drops the middle point, so that points on an edge are left out.
  std::vector<std::size_t> hull(2 * order.size());
  std::size_t k = 0;
  const auto left_turn = [&](std::size_t i) {
    return Cross(points[hull[k - 2]], points[hull[k - 1]], points[i]) > 0;
  };
  for (const std::size_t i : order) {
    while (k >= 2 && !left_turn(i)) --k;
    hull[k++] = i;
  }
  const std::size_t lower = k + 1;
  for (std::size_t j = order.size() - 1; j-- > 0;) {
    while (k >= lower && !left_turn(order[j])) --k;
    hull[k++] = order[j];
  }
  hull.resize(k - 1);
  return hull;
}

bool InsideOrOn(std::span<const GridPoint2> corners, GridPoint2 q) {
  const std::size_t n = corners.size();
  if (n == 0) return false;
  if (n == 1) return q == corners[0];
  if (n == 2) return OnSegment(corners[0], corners[1], q);
  // The fan of triangles from the first corner: q is in the angle at it, then in one triangle.
  const GridPoint2 o = corners[0];
  const Int128 first = Cross(o, corners[1], q);
  const Int128 last = Cross(o, corners[n - 1], q);
  if (first < 0 || last > 0) return false;
  if (first == 0) return OnSegment(o, corners[1], q);
  if (last == 0) return OnSegment(o, corners[n - 1], q);
  std::size_t low = 1, high = n - 1;
  while (high - low > 1) {
    const std::size_t middle = (low + high) / 2;
    (Cross(o, corners[middle], q) > 0 ? low : high) = middle;
  }
  return Cross(corners[low], corners[high], q) >= 0;
}

bool SpaceHull::Insert(GridPoint3 p, std::size_t id) {
  switch (dimension_) {
    case -1:
      corners_ = {Add(p, id)};
      dimension_ = 0;
      return true;
    case 0:
      if (p == vertices_[corners_[0]].p) return false;
      corners_.push_back(Add(p, id));
      dimension_ = 1;
      return true;
    case 1: {
      const GridPoint3 a = vertices_[corners_[0]].p, b = vertices_[corners_[1]].p;
      const Vector3 ab = Difference(b, a), ap = Difference(p, a);
      const Vector3 normal = Cross(ab, ap);
      if (normal.x == 0 && normal.y == 0 && normal.z == 0) {
        const Int128 along = Dot(ap, ab);
        if (along < 0) {
          corners_[0] = Add(p, id);
        } else if (along > Dot(ab, ab)) {
          corners_[1] = Add(p, id);
        } else {
          return false;
        }
        return true;
      }
      plane_[0] = a, plane_[1] = b, plane_[2] = p;
      const Int128 nx = Magnitude(normal.x), ny = Magnitude(normal.y), nz = Magnitude(normal.z);
      // Seen along the normal's largest component, the plane is drawn one to one.
      dropped_axis_ = nx >= ny && nx >= nz ? 0 : (ny >= nz ? 1 : 2);
      corners_.push_back(Add(p, id));
      dimension_ = 2;
      const GridPoint2 flat[3] = {Flat(a), Flat(b), Flat(p)};
      const std::vector<std::size_t> order = PlaneHull(flat);
      corners_ = {corners_[order[0]], corners_[order[1]], corners_[order[2]]};
      return true;
    }
    case 2: {
      const Vector3 normal =
          Cross(Difference(plane_[1], plane_[0]), Difference(plane_[2], plane_[0]));
      if (Dot(normal, Difference(p, plane_[0])) != 0) {
        BuildCone(Add(p, id));
        dimension_ = 3;
        return true;
      }
      std::vector<GridPoint2> flat;
      for (const std::uint32_t c : corners_) flat.push_back(Flat(vertices_[c].p));
      if (InsideOrOn(flat, Flat(p))) return false;
      corners_.push_back(Add(p, id));
      flat.push_back(Flat(p));
      std::vector<std::uint32_t> corners;
      for (const std::size_t i : PlaneHull(flat)) corners.push_back(corners_[i]);
      corners_ = std::move(corners);
      return true;
    }
    default:
      return InsertInSpace(p, id);
  }
}

std::uint32_t SpaceHull::Add(GridPoint3 p, std::size_t id) {
  vertices_.push_back({p, id});
  return static_cast<std::uint32_t>(vertices_.size() - 1);
}

GridPoint2 SpaceHull::Flat(GridPoint3 p) const {
  switch (dropped_axis_) {
    case 0:
      return {p.y, p.z};
    case 1:
      return {p.z, p.x};
    default:
      return {p.x, p.y};
  }
}

void SpaceHull::BuildCone(std::uint32_t apex) {
  // The flat polygon becomes the base of a cone: a fan of triangles facing away from the apex,
  // and a triangle from each edge of the base to the apex.
  std::vector<std::uint32_t> base = corners_;
  corners_.clear();
  const GridPoint3 a = vertices_[base[0]].p;
  const Vector3 normal =
      Cross(Difference(vertices_[base[1]].p, a), Difference(vertices_[base[2]].p, a));
  if (Dot(normal, Difference(vertices_[apex].p, a)) > 0) std::reverse(base.begin(), base.end());
  const std::size_t n = base.size();
  for (std::size_t i = 1; i + 1 < n; ++i) NewFace(base[0], base[i], base[i + 1]);
  for (std::size_t i = 0; i < n; ++i) NewFace(base[(i + 1) % n], base[i], apex);

  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> edges;
  for (std::uint32_t f = 0; f < faces_.size(); ++f) {
    for (int e = 0; e < 3; ++e) edges[{faces_[f].v[e], faces_[f].v[(e + 1) % 3]}] = f;
  }
  for (Face& face : faces_) {
    for (int e = 0; e < 3; ++e) face.next[e] = edges.at({face.v[(e + 1) % 3], face.v[e]});
  }
}

std::uint32_t SpaceHull::NewFace(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint32_t f;
  if (free_faces_.empty()) {
    f = static_cast<std::uint32_t>(faces_.size());
    faces_.emplace_back();
    planes_.emplace_back();
    seen_mark_.push_back(0);
  } else {
    f = free_faces_.back();
    free_faces_.pop_back();
  }
  Face& face = faces_[f];
  face.v[0] = a, face.v[1] = b, face.v[2] = c;
  const GridPoint3 pa = vertices_[a].p;
  const Vector3 normal = Cross(Difference(vertices_[b].p, pa), Difference(vertices_[c].p, pa));
  face.normal[0] = normal.x, face.normal[1] = normal.y, face.normal[2] = normal.z;
  face.offset = normal.x * pa.x + normal.y * pa.y + normal.z * pa.z;
  face.alive = true;
  // Coordinates of at most 2^40 are exact in doubles; rounding the normal, the offset and each
  // product and sum errs by at most 9 * 2^-13 times the normal's components' sum.
  Plane& plane = planes_[f];
  for (int i = 0; i < 3; ++i) plane.n[i] = static_cast<double>(face.normal[i]);
  plane.offset = static_cast<double>(face.offset);
  plane.bound = 0x1p-8 * (std::fabs(plane.n[0]) + std::fabs(plane.n[1]) + std::fabs(plane.n[2]));
  return f;
}

Int128 SpaceHull::Side(const Face& face, GridPoint3 p) const {
  return face.normal[0] * p.x + face.normal[1] * p.y + face.normal[2] * p.z - face.offset;
}

bool SpaceHull::InsertInSpace(GridPoint3 p, std::size_t id) {
  if (++stamp_ == 0) {
    std::fill(seen_mark_.begin(), seen_mark_.end(), 0);
    stamp_ = 1;
  }
  // A point outside a convex polytope sees a region of its surface that is a disc, the faces
  // whose planes it lies strictly beyond; exact signs make it so for coplanar faces too.
  seen_.clear();
  const double x = static_cast<double>(p.x), y = static_cast<double>(p.y),
               z = static_cast<double>(p.z);
  for (std::uint32_t f = 0; f < planes_.size(); ++f) {
    const Plane& plane = planes_[f];
    const double side = plane.n[0] * x + plane.n[1] * y + plane.n[2] * z - plane.offset;
    if (side < -plane.bound) continue;
    if (side <= plane.bound && Side(faces_[f], p) <= 0) continue;
    seen_.push_back(f);
    seen_mark_[f] = stamp_;
  }
  if (seen_.empty()) return false;
  const std::uint32_t w = Add(p, id);
  if (horizon_start_.size() < vertices_.size()) horizon_start_.resize(vertices_.size());

  struct HorizonEdge {
    std::uint32_t a, b, outer;
    int outer_edge;
  };
  std::vector<HorizonEdge> horizon;
  for (const std::uint32_t f : seen_) {
    for (int e = 0; e < 3; ++e) {
      const std::uint32_t g = faces_[f].next[e];
      if (seen_mark_[g] == stamp_) continue;
      const std::uint32_t a = faces_[f].v[e], b = faces_[f].v[(e + 1) % 3];
      int back = 0;
      while (faces_[g].v[back] != b || faces_[g].next[back] != f) ++back;
      horizon.push_back({a, b, g, back});
    }
  }
  for (const std::uint32_t f : seen_) {
    faces_[f].alive = false;
    planes_[f] = {{0, 0, 0}, INFINITY, 0};
    free_faces_.push_back(f);
  }
  // The cone from the point to the horizon; an edge that leaves a corner of the horizon is met
  // by the one that arrives there.
  std::vector<std::uint32_t> made;
  for (const HorizonEdge& edge : horizon) {
    const std::uint32_t f = NewFace(edge.a, edge.b, w);
    faces_[f].next[0] = edge.outer;
    faces_[edge.outer].next[edge.outer_edge] = f;
    horizon_start_[edge.a] = f;
    made.push_back(f);
  }
  for (const std::uint32_t f : made) {
    const std::uint32_t after = horizon_start_[faces_[f].v[1]];
    faces_[f].next[1] = after;
    faces_[after].next[2] = f;
  }
  return true;
}

std::vector<std::size_t> SpaceHull::Corners() const {
  std::vector<std::size_t> ids;
  if (dimension_ < 3) {
    std::vector<std::uint32_t> corners = corners_;
    std::sort(corners.begin(), corners.end());
    for (const std::uint32_t c : corners) ids.push_back(vertices_[c].id);
    return ids;
  }
  // A corner is where three faces of different planes meet; a point inside an edge of the
  // polytope has two planes about it, one inside a face one.
  std::vector<std::uint32_t> first(vertices_.size() + 1, 0);
  for (const Face& face : faces_) {
    if (!face.alive) continue;
    for (const std::uint32_t v : face.v) ++first[v + 1];
  }
  std::partial_sum(first.begin(), first.end(), first.begin());
  std::vector<std::uint32_t> incident(first.back());
  std::vector<std::uint32_t> filled(first.begin(), first.end() - 1);
  for (std::uint32_t f = 0; f < faces_.size(); ++f) {
    if (!faces_[f].alive) continue;
    for (const std::uint32_t v : faces_[f].v) incident[filled[v]++] = f;
  }
  const auto coplanar = [&](std::uint32_t f, std::uint32_t g) {
    for (const std::uint32_t v : faces_[g].v) {
      if (Side(faces_[f], vertices_[v].p) != 0) return false;
    }
    return true;
  };
  for (std::uint32_t v = 0; v < vertices_.size(); ++v) {
    std::uint32_t planes[3];
    int count = 0;
    for (std::uint32_t i = first[v]; i < first[v + 1] && count < 3; ++i) {
      const std::uint32_t f = incident[i];
      if (std::none_of(planes, planes + count, [&](std::uint32_t g) { return coplanar(g, f); })) {
        planes[count++] = f;
      }
    }
    if (count == 3) ids.push_back(vertices_[v].id);
  }
  return ids;
}

std::vector<std::array<std::size_t, 3>> SpaceHull::Faces() const {
  std::vector<std::array<std::size_t, 3>> faces;
  if (dimension_ < 3) return faces;
  for (const Face& face : faces_) {
    if (face.alive) {
      faces.push_back({vertices_[face.v[0]].id, vertices_[face.v[1]].id, vertices_[face.v[2]].id});
    }
  }
  return faces;
}

}  // namespace ifs
