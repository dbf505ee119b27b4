/*
 * Keeps two strings and paints them one above the other, redrawing only when one of them has
 * changed.
 */
#include "explorer/status_line.hpp"

#include <FL/fl_draw.H>

namespace explorer {

void StatusLine::Show(const std::string& first, const std::string& second) {
  if (first == first_ && second == second_) return;
  first_ = first;
  second_ = second;
  redraw();
}

void StatusLine::draw() {
  fl_color(FL_BACKGROUND_COLOR);
  fl_rectf(x(), y(), w(), h());
  fl_push_clip(x(), y(), w(), h());
  fl_font(FL_HELVETICA, 12);
  fl_color(FL_FOREGROUND_COLOR);
  const int line = h() / 2;
  // Each baseline sits the font's descent and 2 pixels above the bottom of its half: in a widget
  // 40 high the halves end at 20 and 40.
  fl_draw(first_.c_str(), static_cast<int>(first_.size()), x() + 6, y() + line - fl_descent() - 2);
  fl_font(FL_COURIER, 12);
  fl_draw(second_.c_str(), static_cast<int>(second_.size()), x() + 6,
          y() + 2 * line - fl_descent() - 2);
  fl_pop_clip();
}

}  // namespace explorer
