#pragma once
// The chaos game of an entry: from the origin, each step moves the point under the map that the
// next random real picks. Coordinates are doubles; each new one is computed in 80-bit extended
// arithmetic, products left to right, then the translation, and rounded when stored. A 3D entry
// gives its projection onto the x-y plane. The first kUnplottedPoints steps are not plotted.

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/chain_share.hpp"
#include "base/random_real.hpp"
#include "ifs/entry.hpp"
#include "ifs/map_choice.hpp"

namespace ifs {

inline constexpr std::uint64_t kUnplottedPoints = 100;

// A plotted point in IFS units: x grows to the right, y upward.
struct Point {
  double x;
  double y;
  friend bool operator==(const Point&, const Point&) = default;
};

// Whatever receives the plotted points, with the index of the map that made each one.
template <class S>
concept PointSink = requires(S sink, Point point, std::size_t map) {
  sink(point, map);
};

class Chain {
 public:
  // Runs the unplotted steps. Throws Error if the points leave the finite doubles.
  Chain(const Entry& entry, std::uint32_t seed);

  // Plots the next `points` points into `sink`; in pieces or at once, the points are the same.
  // Throws Error, naming the entry, as soon as a point leaves the finite doubles.
  template <PointSink S>
  void Plot(std::uint64_t points, S& sink) {
    if (three_d_) {
      Run<true>(points, sink);
    } else {
      Run<false>(points, sink);
    }
  }

 private:
  struct Coefficients {
    long double m[3][3];
    long double t[3];
  };
  struct NoSink {
    void operator()(Point, std::size_t) const {}
  };

  template <bool kThreeD, class S>
  void Run(std::uint64_t points, S& sink) {
    double x = x_, y = y_, z = z_;
    for (std::uint64_t i = 0; i < points; ++i) {
      const std::size_t index = choice_.For(random_.Next());
      const Coefficients& c = maps_[index];
      const long double lx = x, ly = y;
      if constexpr (kThreeD) {
        const long double lz = z;
        x = static_cast<double>(c.m[0][0] * lx + c.m[0][1] * ly + c.m[0][2] * lz + c.t[0]);
        y = static_cast<double>(c.m[1][0] * lx + c.m[1][1] * ly + c.m[1][2] * lz + c.t[1]);
        z = static_cast<double>(c.m[2][0] * lx + c.m[2][1] * ly + c.m[2][2] * lz + c.t[2]);
      } else {
        x = static_cast<double>(c.m[0][0] * lx + c.m[0][1] * ly + c.t[0]);
        y = static_cast<double>(c.m[1][0] * lx + c.m[1][1] * ly + c.t[1]);
      }
      // Once a coordinate is infinite or NaN it stays so; one test a point finds the first.
      if (!std::isfinite(x + y + z)) [[unlikely]] {
        if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(z))) Diverged(step_ + i + 1);
      }
      sink(Point{x, y}, index);
    }
    x_ = x, y_ = y, z_ = z;
    step_ += points;
  }

  [[noreturn]] void Diverged(std::uint64_t step) const;

  std::vector<Coefficients> maps_;
  MapChoice choice_;
  base::RandomReal random_;
  bool three_d_;
  std::string name_;
  double x_ = 0, y_ = 0, z_ = 0;
  std::uint64_t step_ = 0;
};

// All the chains of a drawing, one after the other, into one sink.
template <PointSink S>
void PlotChains(const Entry& entry, const base::ChainShare& share, S& sink) {
  for (std::uint32_t i = 0; i < share.chains; ++i) {
    Chain chain(entry, share.SeedOf(i));
    chain.Plot(share.PointsOf(i), sink);
  }
}

}  // namespace ifs
