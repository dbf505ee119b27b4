/*
 * Keeps its own copy of a palette's 256 colours and spreads them over whatever width the widget
 * has, one vertical line to a pixel column.
 */
#include "explorer/palette_strip.hpp"

#include <FL/fl_draw.H>

namespace explorer {

void PaletteStrip::Show(const std::optional<std::array<ifs::Rgb, 256>>& colors) {
  colors_ = colors;
  redraw();
}

void PaletteStrip::draw() {
  fl_color(FL_BACKGROUND_COLOR);
  fl_rectf(x(), y(), w(), h());
  if (!colors_ || w() <= 0) return;
  for (int column = 0; column < w(); ++column) {
    // In a strip 512 wide, column 511 takes colour 511 * 256 / 512 = 255, so the index stays in
    // range.
    const ifs::Rgb& c = (*colors_)[static_cast<std::size_t>(column * 256 / w())];
    fl_color(c.r, c.g, c.b);
    fl_yxline(x() + column, y(), y() + h() - 1);
  }
}

}  // namespace explorer
