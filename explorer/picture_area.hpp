#pragma once
// The picture on the screen, and what the pointer and the keys do to it: the wheel zooms about
// the pointer, a left drag pans, a shift drag frames a rectangle, a middle drag turns a 3D entry;
// +, -, the arrows, 0, Backspace and Escape as the manual page says.

#include <FL/Fl_Widget.H>

#include <memory>
#include <vector>

#include "explorer/frame.hpp"

namespace explorer {

class PictureArea : public Fl_Widget {
 public:
  // What the person asked for, in the picture's pixels.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void ZoomAt(int x, int y, double factor) = 0;
    virtual void DragBy(int dx, int dy) = 0;
    virtual void FrameRectangle(int x0, int y0, int x1, int y1) = 0;
    virtual void TurnBy(int dx, int dy) = 0;
    // + - arrows 0 BackSpace Escape, as the key and the character it types; true when the key
    // was one of them.
    virtual bool NavigationKey(int key, char typed) = 0;
  };

  PictureArea(int x, int y, int w, int h, Listener& listener);

  // Shows `frame` (null: nothing drawn); a drag under way ends its preview.
  void Show(std::shared_ptr<const Frame> frame);
  const std::shared_ptr<const Frame>& Shown() const { return frame_; }

  void draw() override;
  int handle(int event) override;

 private:
  enum class Gesture { kNone, kPan, kRectangle, kTurn };

  Listener& listener_;
  std::shared_ptr<const Frame> frame_;
  std::vector<unsigned char> screen_;  // the frame's RGB as shown: RGBA over black
  Gesture gesture_ = Gesture::kNone;
  int start_x_ = 0, start_y_ = 0;  // where the gesture began, in the picture's pixels
  int now_x_ = 0, now_y_ = 0;
  int offset_x_ = 0, offset_y_ = 0;  // a pan's preview until the new picture comes
};

}  // namespace explorer
