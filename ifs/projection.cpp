#include "ifs/projection.hpp"

#include <cmath>
#include <numbers>

#include "ifs/error.hpp"

namespace ifs {
namespace {

struct SineCosine {
  long double sine, cosine;
};

// The angle is taken to the nearest multiple of 90 degrees and a rest of at most 45, exactly, so
// that a quarter turn is exact and the rest is computed where sine and cosine are most accurate.
SineCosine OfDegrees(double degrees) {
  const long double turn = std::fmod(static_cast<long double>(degrees), 360.0L);
  const long double quarters = std::nearbyint(turn / 90.0L);
  const long double rest = (turn - 90.0L * quarters) * (std::numbers::pi_v<long double> / 180.0L);
  const long double s = std::sin(rest), c = std::cos(rest);
  switch ((static_cast<int>(quarters) % 4 + 4) % 4) {
    case 0:
      return {s, c};
    case 1:
      return {c, -s};
    case 2:
      return {-s, -c};
    default:
      return {-c, s};
  }
}

using Matrix = long double[3][3];

void Multiply(const Matrix& a, const Matrix& b, Matrix& product) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      product[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
  }
}

}  // namespace

Projection::Projection(double rx_degrees, double ry_degrees, double rz_degrees,
                       std::optional<double> distance) {
  if (!std::isfinite(rx_degrees) || !std::isfinite(ry_degrees) || !std::isfinite(rz_degrees)) {
    throw Error("the angles of a turn must be finite numbers of degrees");
  }
  if (distance && !(std::isfinite(*distance) && *distance > 0)) {
    throw Error("the distance of a perspective must be a finite number greater than 0");
  }
  const SineCosine x = OfDegrees(rx_degrees), y = OfDegrees(ry_degrees), z = OfDegrees(rz_degrees);
  const Matrix rx = {{1, 0, 0}, {0, x.cosine, -x.sine}, {0, x.sine, x.cosine}};
  const Matrix ry = {{y.cosine, 0, y.sine}, {0, 1, 0}, {-y.sine, 0, y.cosine}};
  const Matrix rz = {{z.cosine, -z.sine, 0}, {z.sine, z.cosine, 0}, {0, 0, 1}};
  Matrix yx;
  Multiply(ry, rx, yx);
  Multiply(rz, yx, m_);
  if (distance) {
    perspective_ = true;
    distance_ = *distance;
  }
}

}  // namespace ifs
