#pragma once
// Where the points of a chain fall in a picture. The region shown is scaled by one factor for
// both axes and centred, y growing upward. A sample is the half-open unit square
// [column, column + 1) x [row, row + 1) of the picture plane and a point belongs to the one it
// falls in (coordinates rounded down, in 80-bit extended arithmetic); points outside are dropped.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "ifs/chain.hpp"
#include "ifs/sample_grid.hpp"

namespace ifs {

// A rectangle in IFS units.
struct Region {
  double x_min, y_min, x_max, y_max;
  friend bool operator==(const Region&, const Region&) = default;
};

// The smallest region holding every point it receives; a sink for Chain::Plot.
class ExtentSink {
 public:
  void operator()(Point p, std::size_t) {
    x_min_ = std::min(x_min_, p.x), x_max_ = std::max(x_max_, p.x);
    y_min_ = std::min(y_min_, p.y), y_max_ = std::max(y_max_, p.y);
  }
  // The origin alone when no point came.
  Region Extent() const;

 private:
  double x_min_ = std::numeric_limits<double>::infinity();
  double y_min_ = std::numeric_limits<double>::infinity();
  double x_max_ = -std::numeric_limits<double>::infinity();
  double y_max_ = -std::numeric_limits<double>::infinity();
};

inline constexpr long double kFitMargin = 0.02L;  // of the width and of the height, each side

class View {
 public:
  // The extent fills the picture less kFitMargin on each side. A region of no width (or height)
  // is scaled by its height (or width) alone, a single point by 1.
  static View Fitting(const Region& extent, const SampleGrid& grid);
  // The region fills the picture in one direction at least. Throws Error unless it is finite,
  // x_min < x_max and y_min < y_max.
  static View Showing(const Region& region, const SampleGrid& grid);

  // The sample `p` falls in; false if it is outside the picture.
  bool Locate(Point p, std::uint32_t& column, std::uint32_t& row) const {
    const long double u = (p.x - center_x_) * scale_ + half_columns_;
    const long double v = half_rows_ - (p.y - center_y_) * scale_;
    // Written so that NaN fails too; the truncation of a non-negative value rounds it down.
    if (!(u >= 0 && u < columns_ && v >= 0 && v < rows_)) return false;
    column = static_cast<std::uint32_t>(u);
    row = static_cast<std::uint32_t>(v);
    return true;
  }

  const SampleGrid& Grid() const { return grid_; }
  long double Scale() const { return scale_; }  // samples per IFS unit
  // The IFS point at the middle of the picture, which Locate subtracts before scaling.
  long double CenterX() const { return center_x_; }
  long double CenterY() const { return center_y_; }

 private:
  View(const Region& region, const SampleGrid& grid, long double scale);

  SampleGrid grid_;
  long double center_x_, center_y_, scale_;
  long double half_columns_, half_rows_, columns_, rows_;
};

}  // namespace ifs
