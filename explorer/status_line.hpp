#pragma once
// Two lines of plain text below the picture: the drawing's state, and the command line that draws
// it again. Drawn as they are, without the symbols and shortcuts that labels interpret.

#include <FL/Fl_Widget.H>

#include <string>

namespace explorer {

class StatusLine : public Fl_Widget {
 public:
  StatusLine(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}
  void Show(const std::string& first, const std::string& second);
  void draw() override;

 private:
  std::string first_, second_;
};

}  // namespace explorer
