#pragma once
// What a press draws on: any surface with a brush, a fill and a pixel write.

#include "fern/color.hpp"

namespace fern {

// What the drawing needs of a surface. Coordinates are relative to the paint box's top-left
// corner; FillRect leaves column x2 and row y2 unfilled; SetPixel ignores pixels outside the
// surface's clip rectangle.
template <class C>
concept FernCanvas = requires(C canvas, Color color, int v) {
  canvas.Brush.Color = color;
  canvas.FillRect(v, v, v, v);
  canvas.SetPixel(v, v, color);
};

}  // namespace fern
