#pragma once
// Convex hulls of points on an integer grid, every predicate evaluated exactly in 128-bit integers
// so that no rounding decides what is inside: the hull found is the hull of the points given,
// degenerate ones (a point, a segment, a flat polygon in space) included. Coordinates are bounded
// (kPlaneGridBound, kSpaceGridBound) so that no product overflows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ifs {

__extension__ using Int128 = __int128;

inline constexpr std::int64_t kPlaneGridBound = std::int64_t{1} << 60;
inline constexpr std::int64_t kSpaceGridBound = std::int64_t{1} << 40;

struct GridPoint2 {
  std::int64_t x, y;
  friend bool operator==(const GridPoint2&, const GridPoint2&) = default;
};

struct GridPoint3 {
  std::int64_t x, y, z;
  friend bool operator==(const GridPoint3&, const GridPoint3&) = default;
};

// The indices of the corners of the hull of `points` (|coordinates| <= kPlaneGridBound),
// counterclockwise from the least in (x, y) order: one for points all equal, the two ends for
// points on a line, no point on an edge's inside. Of equal points the first is taken.
std::vector<std::size_t> PlaneHull(std::span<const GridPoint2> points);

// Whether `q` lies inside or on the convex polygon `corners`, as PlaneHull gives them (one or two
// corners for a point or a segment).
bool InsideOrOn(std::span<const GridPoint2> corners, GridPoint2 q);

// The hull of points in space (|coordinates| <= kSpaceGridBound), grown one point at a time: a
// point, a segment, a flat polygon and then a polytope, as the points need.
class SpaceHull {
 public:
  // True if `p` lies outside the hull so far and is now one of its points; `id` names it.
  bool Insert(GridPoint3 p, std::size_t id);
  // The ids of the hull's corners, in the order they were inserted; no point on an edge's or a
  // face's inside.
  std::vector<std::size_t> Corners() const;
  // The ids of the triangles of the polytope's surface, counterclockwise seen from outside; none
  // below three dimensions.
  std::vector<std::array<std::size_t, 3>> Faces() const;
  int Dimension() const { return dimension_; }  // -1 while empty

 private:
  struct Vertex {
    GridPoint3 p;
    std::size_t id;
  };
  // A triangle of the polytope's surface, counterclockwise seen from outside; next[i] is the
  // triangle across the edge from v[i] to v[(i + 1) % 3].
  struct Face {
    std::uint32_t v[3];
    std::uint32_t next[3];
    Int128 normal[3];
    Int128 offset;
    bool alive;
  };

  std::uint32_t Add(GridPoint3 p, std::size_t id);
  void BuildCone(std::uint32_t apex);
  bool InsertInSpace(GridPoint3 p, std::size_t id);
  std::uint32_t NewFace(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  Int128 Side(const Face& face, GridPoint3 p) const;
  GridPoint2 Flat(GridPoint3 p) const;

  int dimension_ = -1;
  std::vector<Vertex> vertices_;  // every point that was a corner once
  // Below three dimensions: the corners, and for a plane the axis left out when it is seen flat.
  std::vector<std::uint32_t> corners_;
  int dropped_axis_ = 2;
  GridPoint3 plane_[3] = {};
  // Each face's plane in doubles, with a bound on the error of the side they give a point:
  // beyond it the sign is that of the exact side. A dead face is beyond no point.
  struct Plane {
    double n[3];
    double offset;
    double bound;
  };
  std::vector<Face> faces_;
  std::vector<Plane> planes_;
  std::vector<std::uint32_t> free_faces_;
  // Scratch of one insertion: the faces seen, marked with the insertion's stamp.
  std::vector<std::uint32_t> seen_mark_;
  std::uint32_t stamp_ = 0;
  std::vector<std::uint32_t> seen_;
  std::vector<std::uint32_t> horizon_start_;
};

}  // namespace ifs
