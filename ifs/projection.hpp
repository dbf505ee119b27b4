#pragma once
// How a 3D entry is shown: the space turned about x by RX, then about y by RY, then about z by RZ
// (degrees, right-handed: with RY = 90 the picture's x is the entry's z), and optionally seen in
// perspective from (0, 0, D) of the turned space. Every step in 80-bit extended arithmetic:
//   the turn M = Rz (Ry Rx), each product's entries summed over k = 0, 1, 2 in order, from sines
//     and cosines exact at multiples of 90 degrees;
//   x' = (M00 x + M01 y) + M02 z, and y', z' alike with rows 1 and 2, left in extended;
//   without perspective (x', y'); with it the point is dropped unless z' < D, and otherwise
//     k = D / (D - z') and the point is (x' k, y' k);
//   each coordinate shown is rounded to a double when stored.

#include <optional>

#include "ifs/chain.hpp"

namespace ifs {

class Projection {
 public:
  struct Turned {
    long double x, y, z;
  };
  struct Extended {
    long double x, y;
  };

  // Straight down the z axis: x and y as they are, nothing dropped.
  Projection() = default;
  // Throws Error unless the angles are finite and the distance, if given, finite and positive.
  Projection(double rx_degrees, double ry_degrees, double rz_degrees,
             std::optional<double> distance);

  Turned Turn(long double x, long double y, long double z) const {
    return {m_[0][0] * x + m_[0][1] * y + m_[0][2] * z, m_[1][0] * x + m_[1][1] * y + m_[1][2] * z,
            m_[2][0] * x + m_[2][1] * y + m_[2][2] * z};
  }

  // The point as shown before it is rounded; false if it is dropped.
  bool ShowExtended(long double x, long double y, long double z, Extended& shown) const {
    const Turned t = Turn(x, y, z);
    if (!perspective_) {
      shown = {t.x, t.y};
      return true;
    }
    if (!(t.z < distance_)) return false;
    const long double k = distance_ / (distance_ - t.z);
    shown = {t.x * k, t.y * k};
    return true;
  }

  // The point as shown, each coordinate rounded to a double; false if it is dropped.
  bool Show(long double x, long double y, long double z, Point& shown) const {
    Extended e;
    if (!ShowExtended(x, y, z, e)) return false;
    shown = {static_cast<double>(e.x), static_cast<double>(e.y)};
    return true;
  }

  bool Perspective() const { return perspective_; }
  long double Distance() const { return distance_; }  // when in perspective

 private:
  long double m_[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  bool perspective_ = false;
  long double distance_ = 0;
};

}  // namespace ifs
