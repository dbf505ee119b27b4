/*
 * Does the arithmetic between pixels and the plane for the explorer's views. ShownRegion finds the
 * region a plan's picture covers; the functions after it derive a new region from a region and a
 * gesture or a new size, and Showable tells whether the result can still be drawn. Regions run
 * edge to edge, with y growing upwards while pixel rows grow downwards, hence the changes of sign.
 * The sums are done in long double and rounded to double at the end.
 */
#include "explorer/view_rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fern/drawing_geometry.hpp"
#include "ifs/sample_grid.hpp"
#include "render/drawing.hpp"

namespace explorer {

namespace {

using Real = long double;

// The one place where edges lose precision, so that intermediate steps do not add errors of their
// own.
ifs::Region Rounded(Real x_min, Real y_min, Real x_max, Real y_max) {
  return {static_cast<double>(x_min), static_cast<double>(y_min), static_cast<double>(x_max),
          static_cast<double>(y_max)};
}

// One edge is widened first, so that the subtraction itself is done in long double.
Real Width(const ifs::Region& r) {
  return static_cast<Real>(r.x_max) - r.x_min;
}
Real Height(const ifs::Region& r) {
  return static_cast<Real>(r.y_max) - r.y_min;
}

// The picture's whole width and height about the view's centre and at its scale.
ifs::Region WholePicture(const ifs::View& view) {
  // With 800 columns at scale 100 the half width is 800 / 200 = 4 units.
  const Real half_width = view.Grid().Columns() / (2 * view.Scale());
  const Real half_height = view.Grid().Rows() / (2 * view.Scale());
  return Rounded(view.CenterX() - half_width, view.CenterY() - half_height,
                 view.CenterX() + half_width, view.CenterY() + half_height);
}

}  // namespace

// An explicit view wins over an extent, and an extent over the program's own fern geometry, so the
// order of these tests matters.
ifs::Region ShownRegion(const render::Plan& plan) {
  const ifs::SampleGrid grid(plan.width, plan.height, plan.supersample);
  if (plan.view) return WholePicture(ifs::View::Showing(*plan.view, grid));
  if (plan.extent) return WholePicture(ifs::View::Fitting(*plan.extent, grid));
  const auto geometry = fern::DrawingGeometry::For(static_cast<std::int32_t>(plan.width),
                                                   static_cast<std::int32_t>(plan.height));
  if (plan.InView() || geometry.scale <= 0) {
    // A picture too low for the press's geometry shows nothing of it: the fitted fern instead.
    render::Plan fitted = plan;
    fitted.fit = true;
    fitted.extent = render::HullExtent(fitted);
    return WholePicture(ifs::View::Fitting(fitted.extent.value_or(ifs::Region{0, 0, 0, 0}), grid));
  }
  // The press puts x at column round(scale x) + centre and y at row origin - round(scale y): a
  // pixel holds the points within half a pixel of its middle.
  const Real scale = geometry.scale;
  const Real centre = geometry.center_column;
  const Real origin = geometry.OriginRow();
  // With scale 50, centre 200 and width 400, x runs from -200.5 / 50 = -4.01 to 199.5 / 50 = 3.99.
  return Rounded((-centre - 0.5L) / scale, (origin - plan.height + 0.5L) / scale,
                 (plan.width - centre - 0.5L) / scale, (origin + 0.5L) / scale);
}

// Gives the point at the middle of a pixel, hence the half: over a region from 0 to 4 shown 4
// pixels wide, column 0 lies at 0.5. Row 0 is at the top, so y is counted down from y_max.
ifs::Point PointAt(const ifs::Region& region, PixelSize size, double x, double y) {
  const Real u = (static_cast<Real>(x) + 0.5L) / size.width;
  const Real v = (static_cast<Real>(y) + 0.5L) / size.height;
  return {static_cast<double>(region.x_min + u * Width(region)),
          static_cast<double>(region.y_max - v * Height(region))};
}

// Divides the distance from the pointer's point to each edge by the factor, which keeps that point
// under the pointer. Zooming 0 to 8 by 2 about 2 gives 1 to 5, with 2 still a quarter of the way
// along. A factor below 1 zooms out; 0 is not allowed.
ifs::Region ZoomAbout(const ifs::Region& region, PixelSize size, double x, double y,
                      double factor) {
  const ifs::Point p = PointAt(region, size, x, y);
  const Real px = p.x, py = p.y;
  return Rounded(px - (px - region.x_min) / factor, py - (py - region.y_min) / factor,
                 px + (region.x_max - px) / factor, py + (region.y_max - py) / factor);
}

ifs::Region ZoomAboutCentre(const ifs::Region& region, double factor) {
  const Real cx = (static_cast<Real>(region.x_min) + region.x_max) / 2;
  const Real cy = (static_cast<Real>(region.y_min) + region.y_max) / 2;
  const Real half_width = Width(region) / (2 * factor);
  const Real half_height = Height(region) / (2 * factor);
  return Rounded(cx - half_width, cy - half_height, cx + half_width, cy + half_height);
}

// The view moves against the drag, so that the picture follows the pointer: 100 pixels to the
// right on a picture 400 wide showing 8 units moves the view 2 units left. A drag downwards moves
// it up.
ifs::Region Dragged(const ifs::Region& region, PixelSize size, double dx, double dy) {
  const Real right = -dx * Width(region) / size.width;
  const Real up = dy * Height(region) / size.height;
  return Rounded(region.x_min + right, region.y_min + up, region.x_max + right, region.y_max + up);
}

// Here the shifts are fractions of the view, not pixels: 0.25 to the right on a view 8 wide moves
// it 2 units.
ifs::Region Panned(const ifs::Region& region, double right, double up) {
  const Real dx = right * Width(region);
  const Real dy = up * Height(region);
  return Rounded(region.x_min + dx, region.y_min + dy, region.x_max + dx, region.y_max + dy);
}

ifs::Region RectangleOf(const ifs::Region& region, PixelSize size, double x0, double y0, double x1,
                        double y1) {
  const Real column_width = Width(region) / size.width;
  const Real row_height = Height(region) / size.height;
  // The corners may be given in any order. They count as positions from the picture's edge,
  // without the half pixel that PointAt adds.
  const Real left = region.x_min + std::min(x0, x1) * column_width;
  const Real right = region.x_min + std::max(x0, x1) * column_width;
  const Real top = region.y_max - std::min(y0, y1) * row_height;
  const Real bottom = region.y_max - std::max(y0, y1) * row_height;
  const Real cx = (left + right) / 2, cy = (top + bottom) / 2;
  // The larger of the two scales the rectangle needs, so that all of it is shown.
  const Real aspect = static_cast<Real>(size.width) / size.height;
  // On a picture 400 by 200 the aspect is 2, so a rectangle 1 by 1 becomes a view 2 by 1 about the
  // same centre.
  const Real half_width = std::max(right - left, (top - bottom) * aspect) / 2;
  const Real half_height = half_width / aspect;
  return Rounded(cx - half_width, cy - half_height, cx + half_width, cy + half_height);
}

// Keeps the centre and the units a pixel spans, so that a larger window shows more instead of
// magnifying: 8 units over 400 pixels become 12 over 600.
ifs::Region Resized(const ifs::Region& region, PixelSize before, PixelSize after) {
  const Real cx = (static_cast<Real>(region.x_min) + region.x_max) / 2;
  const Real cy = (static_cast<Real>(region.y_min) + region.y_max) / 2;
  const Real half_width = Width(region) * after.width / (2.0L * before.width);
  const Real half_height = Height(region) * after.height / (2.0L * before.height);
  return Rounded(cx - half_width, cy - half_height, cx + half_width, cy + half_height);
}

// Meant for a region just computed, before it is drawn: it turns down edges that are not finite or
// are huge, regions without width or height, and zooms too deep for doubles.
bool Showable(const ifs::Region& region, PixelSize size) {
  for (const double v : {region.x_min, region.y_min, region.x_max, region.y_max}) {
    if (!std::isfinite(v) || std::fabs(v) > 1e300) return false;
  }
  if (!(region.x_min < region.x_max && region.y_min < region.y_max)) return false;
  // A pixel must span many doubles, or the picture turns to blocks and the next zoom to nothing.
  const Real magnitude = std::max({std::fabs(region.x_min), std::fabs(region.x_max),
                                   std::fabs(region.y_min), std::fabs(region.y_max), 1e-300});
  const Real epsilon = std::numeric_limits<double>::epsilon();
  // For edges of magnitude near 1 a pixel must span more than about 2.3e-13, so a picture 1000
  // pixels wide can show no less than about 2.3e-10 units. Further from the origin the limit grows
  // in proportion.
  return Width(region) / size.width > 1024 * epsilon * magnitude &&
         Height(region) / size.height > 1024 * epsilon * magnitude;
}

}  // namespace explorer
