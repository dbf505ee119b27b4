/*
 * Turns a region in IFS units into the one scale and centre that Locate uses to place points in
 * samples. Both factories measure the region, pick a samples-per-unit factor and pass it to the
 * private constructor, which does no checking itself.
 */
#include "ifs/view.hpp"

#include <cmath>

#include "ifs/error.hpp"

namespace ifs {

Region ExtentSink::Extent() const {
  // The bounds start at opposite infinities and stay crossed until a point moves them.
  if (x_min_ > x_max_) return {0, 0, 0, 0};
  return {x_min_, y_min_, x_max_, y_max_};
}

View::View(const Region& region, const SampleGrid& grid, long double scale)
    : grid_(grid),
      center_x_((static_cast<long double>(region.x_min) + region.x_max) / 2),
      center_y_((static_cast<long double>(region.y_min) + region.y_max) / 2),
      scale_(scale),
      half_columns_(grid.Columns() / 2.0L),
      half_rows_(grid.Rows() / 2.0L),
      columns_(grid.Columns()),
      rows_(grid.Rows()) {}

View View::Fitting(const Region& extent, const SampleGrid& grid) {
  // Widened before subtracting: from -1e308 to 1e308 the difference would overflow a double.
  const long double width = static_cast<long double>(extent.x_max) - extent.x_min;
  const long double height = static_cast<long double>(extent.y_max) - extent.y_min;
  const long double usable_columns = grid.Columns() * (1 - 2 * kFitMargin);
  const long double usable_rows = grid.Rows() * (1 - 2 * kFitMargin);
  long double scale = 1;
  if (width > 0 && height > 0) {
    // The smaller factor keeps both directions inside: 1000 x 1000 samples leave 960 usable, so a
    // 4 x 10 extent gets min(240, 96) = 96.
    scale = std::min(usable_columns / width, usable_rows / height);
  } else if (width > 0) {
    scale = usable_columns / width;
  } else if (height > 0) {
    scale = usable_rows / height;
  }
  return View(extent, grid, scale);
}

View View::Showing(const Region& region, const SampleGrid& grid) {
  // Infinite bounds could pass the comparisons, hence isfinite; past this check neither division
  // below is by zero.
  if (!(std::isfinite(region.x_min) && std::isfinite(region.y_min) && std::isfinite(region.x_max) &&
        std::isfinite(region.y_max) && region.x_min < region.x_max &&
        region.y_min < region.y_max)) {
    throw Error("the view is not a region: expected finite XMIN < XMAX and YMIN < YMAX");
  }
  const long double width = static_cast<long double>(region.x_max) - region.x_min;
  const long double height = static_cast<long double>(region.y_max) - region.y_min;
  return View(region, grid, std::min(grid.Columns() / width, grid.Rows() / height));
}

}  // namespace ifs
