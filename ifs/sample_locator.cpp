#include "ifs/sample_locator.hpp"

#include <cmath>

namespace ifs {

// The guard band. View::Locate forms u = (x - c) s + columns / 2 with three extended roundings
// (relative error 2^-64 each); the doubles form t = (x - c') s' + (columns / 2 - 1/2), c' and s'
// the centre and scale rounded to doubles, with three roundings of 2^-53. Wherever t converts to a
// 32-bit integer, |t| and the product stay below 2^32, so t lies within some 2^-19 of u - 1/2 (the
// roundings' share, gaps below the normal doubles included) plus |c' - c| s (the centre's, a
// constant of the view). The band takes 2^-16 for the first, room for a change of either unit's
// rounding mode or precision, and twice the second.
SampleLocator::SampleLocator(const View& view)
    : view_(view), columns_(view.Grid().Columns()), rows_(view.Grid().Rows()) {
  const long double scale = view.Scale();
  const double scale_double = static_cast<double>(scale);
  const double center_x = static_cast<double>(view.CenterX());
  const double center_y = static_cast<double>(view.CenterY());
  // Both differences are exact in extended arithmetic: each double lies within a factor of two
  // of the extended value it rounds.
  const long double center_error =
      std::fmax(std::fabs(center_x - view.CenterX()), std::fabs(center_y - view.CenterY()));
  const long double band = 0x1p-16L + 2 * center_error * scale;
  if (!std::isnormal(scale_double) || !(band < 0.25L)) return;
  center_[0] = center_x, center_[1] = center_y;
  scale_[0] = scale_double, scale_[1] = -scale_double;
  offset_[0] = columns_ / 2.0 - 0.5, offset_[1] = rows_ / 2.0 - 0.5;
  // Rounded down, so that the band is at least as wide as worked out.
  within_ = static_cast<double>(0.5L - band);
  if (within_ > 0.5L - band) within_ = std::nextafter(within_, 0.0);
  fast_ = true;
}

}  // namespace ifs
