#include "ifs/attractor_hull.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "ifs/hull_growth.hpp"

namespace ifs {
namespace {

// A chosen map as the growth uses it; for a 2D entry the third row and column are zero.
struct Map {
  long double m[3][3];
  long double t[3];
  long double rate;  // at least the norm of m: no two points move apart by more
};

std::vector<Map> ChosenMaps(const Entry& entry, std::span<const bool> chosen) {
  if (chosen.size() != entry.maps.size()) {
    throw std::invalid_argument("FindAttractorHull: one mark for each map");
  }
  const int n = entry.dimensions == Dimensions::k3D ? 3 : 2;
  std::vector<Map> maps;
  for (std::size_t i = 0; i < entry.maps.size(); ++i) {
    if (!chosen[i]) continue;
    Map map{};
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) map.m[r][c] = entry.maps[i].linear[r][c];
      map.t[r] = entry.maps[i].translation[r];
    }
    maps.push_back(map);
  }
  return maps;
}

// The largest eigenvalue of the symmetric m^T m is the squared norm: in closed form for 2 x 2,
// by the trigonometric solution of the cubic for 3 x 3, whose error near repeated roots stays
// well inside the margin added.
long double Norm(const long double (&m)[3][3], bool three_d) {
  long double a[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) a[i][j] = m[0][i] * m[0][j] + m[1][i] * m[1][j] + m[2][i] * m[2][j];
  }
  long double largest;
  if (!three_d) {
    const long double half_difference = (a[0][0] - a[1][1]) / 2;
    largest = (a[0][0] + a[1][1]) / 2 + std::hypot(half_difference, a[0][1]);
  } else {
    const long double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
    if (off == 0) {
      largest = std::max({a[0][0], a[1][1], a[2][2]});
    } else {
      const long double q = (a[0][0] + a[1][1] + a[2][2]) / 3;
      const long double spread = (a[0][0] - q) * (a[0][0] - q) + (a[1][1] - q) * (a[1][1] - q) +
                                 (a[2][2] - q) * (a[2][2] - q) + 2 * off;
      const long double p = std::sqrt(spread / 6);
      long double b[3][3];
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) b[i][j] = (a[i][j] - (i == j ? q : 0)) / p;
      }
      const long double det = b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) -
                              b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) +
                              b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]);
      const long double r = std::clamp(det / 2, -1.0L, 1.0L);
      largest = q + 2 * p * std::cos(std::acos(r) / 3);
    }
  }
  return std::sqrt(largest * (1 + 1e-9L));
}

// The fixed point solves (I - m) p = t; Gaussian elimination with partial pivoting. A map whose
// norm is below 1 has one.
HullPoint FixedPoint(const Map& map) {
  long double a[3][4];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) a[r][c] = (r == c ? 1 : 0) - map.m[r][c];
    a[r][3] = map.t[r];
  }
  for (int c = 0; c < 3; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 3; ++r) {
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    }
    std::swap(a[c], a[pivot]);
    for (int r = c + 1; r < 3; ++r) {
      const long double f = a[r][c] / a[c][c];
      for (int k = c; k < 4; ++k) a[r][k] -= f * a[c][k];
    }
  }
  long double p[3];
  for (int r = 2; r >= 0; --r) {
    long double v = a[r][3];
    for (int k = r + 1; k < 3; ++k) v -= a[r][k] * p[k];
    p[r] = v / a[r][r];
  }
  return {p[0], p[1], p[2]};
}

// As the chain computes a point: products left to right, then the translation.
HullPoint Apply(const Map& f, const HullPoint& p) {
  return {f.m[0][0] * p.x + f.m[0][1] * p.y + f.m[0][2] * p.z + f.t[0],
          f.m[1][0] * p.x + f.m[1][1] * p.y + f.m[1][2] * p.z + f.t[1],
          f.m[2][0] * p.x + f.m[2][1] * p.y + f.m[2][2] * p.z + f.t[2]};
}

long double Distance(const HullPoint& a, const HullPoint& b) {
  const long double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool Finite(const HullPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool FitsDoubles(const HullPoint& p) {
  constexpr long double kMax = std::numeric_limits<double>::max();
  return std::fabs(p.x) <= kMax && std::fabs(p.y) <= kMax && std::fabs(p.z) <= kMax;
}

long double LargestWidth(const std::vector<Candidate>& corners) {
  long double low[3], high[3];
  for (int i = 0; i < 3; ++i) low[i] = INFINITY, high[i] = -INFINITY;
  for (const Candidate& c : corners) {
    const long double v[3] = {c.p.x, c.p.y, c.p.z};
    for (int i = 0; i < 3; ++i) low[i] = std::min(low[i], v[i]), high[i] = std::max(high[i], v[i]);
  }
  return std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
}

HullPoint Middle(const std::vector<Candidate>& corners) {
  long double low[3], high[3];
  for (int i = 0; i < 3; ++i) low[i] = INFINITY, high[i] = -INFINITY;
  for (const Candidate& c : corners) {
    const long double v[3] = {c.p.x, c.p.y, c.p.z};
    for (int i = 0; i < 3; ++i) low[i] = std::min(low[i], v[i]), high[i] = std::max(high[i], v[i]);
  }
  return {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
}

// Points far from the middle are the likeliest corners: put in first, they leave the hull
// fewer points to take in and later drop.
std::vector<Candidate> FarthestFirst(std::vector<Candidate> points, const HullPoint& middle) {
  std::vector<std::pair<long double, std::size_t>> order;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const HullPoint& p = points[i].p;
    const long double dx = p.x - middle.x, dy = p.y - middle.y, dz = p.z - middle.z;
    order.push_back({-(dx * dx + dy * dy + dz * dz), i});
  }
  std::ranges::sort(order);
  std::vector<Candidate> sorted;
  for (const auto& [distance, i] : order) sorted.push_back(points[i]);
  return sorted;
}

std::vector<HullPoint> FarthestFirst(const std::vector<HullPoint>& points) {
  HullPoint sum{0, 0, 0};
  for (const HullPoint& p : points) sum.x += p.x, sum.y += p.y, sum.z += p.z;
  const long double n = static_cast<long double>(points.size());
  std::vector<Candidate> candidates;
  for (const HullPoint& p : points) candidates.push_back({p, 0});
  std::vector<HullPoint> sorted;
  for (const Candidate& c : FarthestFirst(candidates, {sum.x / n, sum.y / n, sum.z / n})) {
    sorted.push_back(c.p);
  }
  return sorted;
}

template <class Growth>
std::optional<AttractorHull> Grow(Dimensions dimensions, const std::vector<Map>& maps,
                                  std::uint64_t max_images) {
  const bool three_d = dimensions == Dimensions::k3D;
  long double s = 0;
  std::vector<HullPoint> fixed;
  for (const Map& map : maps) {
    s = std::max(s, map.rate);
    fixed.push_back(FixedPoint(map));
    if (!Finite(fixed.back())) return std::nullopt;
  }
  // Every map takes the ball about a fixed point of this radius into itself, and so the attractor
  // and every image of a point in it stay inside; the margin covers rounding.
  const HullPoint origin = fixed[0];
  long double radius = 0, spread = 0;
  for (std::size_t i = 0; i < maps.size(); ++i) {
    radius = std::max(radius, Distance(Apply(maps[i], origin), origin) / (1 - maps[i].rate));
    spread = std::max(spread, Distance(fixed[i], origin));
  }
  if (!std::isfinite(radius)) return std::nullopt;
  if (radius == 0) {
    if (!FitsDoubles(origin)) return std::nullopt;
    return AttractorHull{dimensions, {origin}, 0, 0};
  }
  const Grid grid(origin, radius * 1.001L, Growth::kBits, three_d ? 3 : 2);
  const long double delta = grid.Delta();

  // Each corner carries a bound on how far it lies outside the hull of the step before. The
  // images of the fixed point p_j lie outside the fixed points' hull by at most
  // rate_i |p_j - p_i| <= rate_i * 2 * spread, map i fixing p_i.
  Growth growth;
  GridPoint3 g;
  for (const HullPoint& p : FarthestFirst(fixed)) {
    if (!grid.Snap(p, g)) return std::nullopt;
    growth.Offer({p, 2 * spread}, g);
  }
  growth.Settle();

  std::vector<const Map*> live;  // the maps whose images may still fall outside
  for (const Map& map : maps) live.push_back(&map);
  std::uint64_t images = 0;
  for (std::size_t step = 0;; ++step) {
    const std::vector<Candidate>& corners = growth.Corners();
    const long double width = LargestWidth(corners);
    long double outside = 0;
    std::vector<Candidate> fresh;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      if (!growth.IsNew()[i]) continue;
      fresh.push_back(corners[i]);
      outside = std::max(outside, corners[i].outside);
    }
    // The hull has taken in the images of every corner but the new ones, up to what the grid
    // left out: it would move by at most s (outside + 2 delta) in the next step, and lies within
    // that over (1 - s) of the attractor's hull, and within 2 delta of what it took in.
    const long double error = s * (outside + 2 * delta) / (1 - s) + 2 * delta;
    if (fresh.empty() || error <= kHullTolerance * width) {
      AttractorHull hull{dimensions, {}, error, step};
      for (const Candidate& c : corners) {
        // The chain's points are doubles: past them it stops, and so does the hull.
        if (!FitsDoubles(c.p)) return std::nullopt;
        hull.corners.push_back(c.p);
      }
      return hull;
    }
    // The attractor lies in the ball about the hull's middle that reaches the error past its
    // farthest corner; a map that takes that ball inside the hull adds nothing now or later,
    // the hull only growing.
    const HullPoint middle = Middle(corners);
    long double reach = 0;
    for (const Candidate& c : corners) reach = std::max(reach, Distance(c.p, middle));
    reach += error;
    const long double margin = 4 * delta + 1e-15L * width;
    std::erase_if(live, [&](const Map* map) {
      return Deeper(growth.Sides(), Apply(*map, middle), map->rate * reach + margin);
    });

    images += fresh.size() * live.size();
    if (step == kMaxHullSteps || corners.size() > kMaxHullCorners || images > max_images) {
      return std::nullopt;
    }
    // The image of a corner under map i lies outside the hull by at most rate_i times the
    // corner's own distance and what the grid left out of the hull before. The images under a
    // map lie in the ball about the middle's image that the pruning looked at; one well inside
    // the hull is inside it on the grid too, and need not be offered.
    std::vector<Candidate> offers;
    for (const Map* map : live) {
      growth.Focus(Apply(*map, middle), map->rate * reach + margin);
      for (const Candidate& corner : fresh) {
        const HullPoint p = Apply(*map, corner.p);
        if (!Finite(p)) return std::nullopt;
        if (growth.SurelyInside(p, margin)) continue;
        offers.push_back({p, map->rate * (corner.outside + 2 * delta)});
      }
    }
    // In space the farthest go in first, so that the nearer ones are more often found inside
    // at once.
    if (three_d) offers = FarthestFirst(std::move(offers), middle);
    for (const Candidate& offer : offers) {
      if (!grid.Snap(offer.p, g)) return std::nullopt;
      growth.Offer(offer, g);
    }
    growth.Settle();
  }
}

}  // namespace

std::optional<AttractorHull> FindAttractorHull(const Entry& entry, std::span<const bool> chosen,
                                               std::uint64_t max_images) {
  std::vector<Map> maps = ChosenMaps(entry, chosen);
  if (maps.empty()) return std::nullopt;
  const bool three_d = entry.dimensions == Dimensions::k3D;
  for (Map& map : maps) {
    map.rate = Norm(map.m, three_d);
    // Written so that NaN fails too.
    if (!(map.rate < 1) || !Finite({map.t[0], map.t[1], map.t[2]})) return std::nullopt;
  }
  if (three_d) return Grow<SpaceGrowth>(entry.dimensions, maps, max_images);
  return Grow<PlaneGrowth>(entry.dimensions, maps, max_images);
}

}  // namespace ifs
