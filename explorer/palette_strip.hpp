#pragma once
// A palette's preview: its 256 colours side by side, from the darkest brightness on the left.

#include <FL/Fl_Widget.H>

#include <array>
#include <optional>

#include "ifs/rgb.hpp"

namespace explorer {

class PaletteStrip : public Fl_Widget {
 public:
  PaletteStrip(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}
  // None: the strip is blank.
  void Show(const std::optional<std::array<ifs::Rgb, 256>>& colors);
  void draw() override;

 private:
  std::optional<std::array<ifs::Rgb, 256>> colors_;
};

}  // namespace explorer
