/*
 * Draws the latest frame and turns FLTK's pointer, wheel and key events into calls on the
 * Listener. A gesture runs from FL_PUSH, which fixes its kind and its start, through FL_DRAG to
 * FL_RELEASE. Pans and rectangles are previewed here and reported once, on release, while a turn
 * is reported as the pointer moves. The picture itself changes only when Show brings another
 * frame.
 */
#include "explorer/picture_area.hpp"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdlib>

#include "explorer/view_rules.hpp"

namespace explorer {

PictureArea::PictureArea(int x, int y, int w, int h, Listener& listener)
    : Fl_Widget(x, y, w, h), listener_(listener) {
  box(FL_FLAT_BOX);
  color(FL_BLACK);
}

void PictureArea::Show(std::shared_ptr<const Frame> frame) {
  frame_ = std::move(frame);
  // An empty screen_ tells draw to use the frame's own bytes; only four-channel frames need the
  // converted copy.
  screen_.clear();
  if (frame_ && frame_->channels == 4) {
    // A transparent picture shows over black: each colour times its alpha.
    screen_.resize(std::size_t{frame_->width} * frame_->height * 3);
    const std::uint8_t* in = frame_->bytes.data();
    for (std::size_t i = 0; i < screen_.size(); i += 3, in += 4) {
      for (int c = 0; c < 3; ++c) {
        // Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives 25727 / 255 = 100,
        // and at alpha 255 it stays 200.
        screen_[i + c] = static_cast<unsigned char>((in[c] * in[3] + 127) / 255);
      }
    }
  }
  // A frame that arrives in the middle of a pan keeps the offset, so the picture does not jump
  // back under the pointer.
  if (gesture_ != Gesture::kPan) offset_x_ = offset_y_ = 0;
  redraw();
}

void PictureArea::draw() {
  fl_push_clip(x(), y(), w(), h());
  fl_color(FL_BLACK);
  fl_rectf(x(), y(), w(), h());
  if (frame_ && frame_->width > 0 && frame_->height > 0) {
    const unsigned char* bytes = screen_.empty() ? frame_->bytes.data() : screen_.data();
    const int depth = screen_.empty() ? frame_->channels : 3;
    fl_draw_image(bytes, x() + offset_x_, y() + offset_y_, static_cast<int>(frame_->width),
                  static_cast<int>(frame_->height), depth);
  }
  if (gesture_ == Gesture::kRectangle) {
    fl_color(FL_WHITE);
    // The corners may come in either order, and both end pixels count: from 10 to 14 is 5 pixels.
    fl_rect(x() + std::min(start_x_, now_x_), y() + std::min(start_y_, now_y_),
            std::abs(now_x_ - start_x_) + 1, std::abs(now_y_ - start_y_) + 1);
  }
  fl_pop_clip();
}

int PictureArea::handle(int event) {
  const int px = Fl::event_x() - x(), py = Fl::event_y() - y();
  switch (event) {
    case FL_ENTER:
    case FL_LEAVE:
      return 1;
    // Accepting the focus is what lets take_focus, called on a push, direct the keys here.
    case FL_FOCUS:
    case FL_UNFOCUS:
      return 1;
    case FL_MOUSEWHEEL:
      if (Fl::event_dy() == 0) return 0;
      // Each notch of the wheel away from the person zooms in.
      for (int notch = 0; notch < std::abs(Fl::event_dy()); ++notch) {
        listener_.ZoomAt(px, py, Fl::event_dy() < 0 ? kWheelZoom : 1 / kWheelZoom);
      }
      return 1;
    case FL_PUSH:
      take_focus();
      start_x_ = now_x_ = px, start_y_ = now_y_ = py;
      if (Fl::event_button() == FL_LEFT_MOUSE) {
        gesture_ = Fl::event_state(FL_SHIFT) ? Gesture::kRectangle : Gesture::kPan;
      } else if (Fl::event_button() == FL_MIDDLE_MOUSE) {
        gesture_ = Gesture::kTurn;
      } else {
        gesture_ = Gesture::kNone;
      }
      return 1;
    case FL_DRAG:
      if (gesture_ == Gesture::kPan) {
        offset_x_ = px - start_x_, offset_y_ = py - start_y_;
        redraw();
      } else if (gesture_ == Gesture::kRectangle) {
        now_x_ = px, now_y_ = py;
        redraw();
      } else if (gesture_ == Gesture::kTurn) {
        // Steps since the last event, not since the push: a pointer going from 10 to 13 to 17
        // reports 3, then 4.
        const int dx = px - now_x_, dy = py - now_y_;
        now_x_ = px, now_y_ = py;
        if (dx != 0 || dy != 0) listener_.TurnBy(dx, dy);
      }
      return 1;
    case FL_RELEASE: {
      const Gesture gesture = gesture_;
      // Cleared before the listener is called, so that the next Show ends the pan's preview; until
      // then the old frame stays at its dragged place.
      gesture_ = Gesture::kNone;
      if (gesture == Gesture::kPan && (px != start_x_ || py != start_y_)) {
        offset_x_ = px - start_x_, offset_y_ = py - start_y_;
        listener_.DragBy(px - start_x_, py - start_y_);
      } else if (gesture == Gesture::kRectangle) {
        redraw();
        // A rectangle of a few pixels is a slip of the hand, not a view.
        if (std::abs(px - start_x_) >= 4 && std::abs(py - start_y_) >= 4) {
          listener_.FrameRectangle(start_x_, start_y_, px, py);
        }
      }
      return 1;
    }
    case FL_KEYBOARD:
    case FL_SHORTCUT:
      // As a shortcut only what no control took, so that typing into a field stays typing.
      if (Fl::event_state(FL_CTRL | FL_ALT | FL_META)) return 0;
      // Keys that type nothing are passed with a null character. Returning 0 for a key the
      // listener declines lets FLTK offer it elsewhere.
      return listener_.NavigationKey(Fl::event_key(),
                                     Fl::event_length() > 0 ? Fl::event_text()[0] : '\0')
                 ? 1
                 : 0;
    default:
      return Fl_Widget::handle(event);
  }
}

}  // namespace explorer
