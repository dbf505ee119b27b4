#pragma once
// The rules of navigation: the region of the plane that a picture shows, and the next region after
// a wheel notch, a drag, a rectangle, a key or a new size of the picture. Every region made here
// has the picture's proportions, so that --view shows exactly it.

#include <cstdint>

#include "ifs/view.hpp"
#include "render/plan.hpp"

namespace explorer {

inline constexpr double kWheelZoom = 1.25;  // a notch of the wheel, and + or -
inline constexpr double kKeyPan = 0.1;      // an arrow key, of the width or height

struct PixelSize {
  std::uint32_t width, height;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The region the plan's picture shows from edge to edge: its view, its fitted extent or, for the
// program's fern outside a view, the press's geometry. A fitted plan must have its extent.
ifs::Region ShownRegion(const render::Plan& plan);

// The point of the plane at the middle of pixel (x, y) of a picture of `size` showing `region`.
ifs::Point PointAt(const ifs::Region& region, PixelSize size, double x, double y);

// Closer by `factor` (below 1: farther) about the point at the middle of pixel (x, y), which
// stays where it is on the screen.
ifs::Region ZoomAbout(const ifs::Region& region, PixelSize size, double x, double y, double factor);
// Closer by `factor` about the middle of the picture.
ifs::Region ZoomAboutCentre(const ifs::Region& region, double factor);
// What lay under pixel (x, y) moved by (dx, dy) pixels, as a drag moves it.
ifs::Region Dragged(const ifs::Region& region, PixelSize size, double dx, double dy);
// The view moved right and up by these fractions of its width and height.
ifs::Region Panned(const ifs::Region& region, double right, double up);
// The pixels between the corners (x0, y0) and (x1, y1), widened about their middle to the
// picture's proportions.
ifs::Region RectangleOf(const ifs::Region& region, PixelSize size, double x0, double y0, double x1,
                        double y1);
// The same centre and scale for a picture of a new size.
ifs::Region Resized(const ifs::Region& region, PixelSize before, PixelSize after);

// Whether --view can show the region on a picture of `size`: finite, and wide enough that the
// edges of its pixels are distinct doubles.
bool Showable(const ifs::Region& region, PixelSize size);

}  // namespace explorer
