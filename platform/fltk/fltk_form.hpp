#pragma once
// The window of a form on X: a single-buffered FLTK window holding the form's buttons, and the
// drawing state through which the canvases of its paint boxes draw straight into the X window.

#include <FL/Fl_Window.H>
#include <X11/Xlib.h>

#include <bit>
#include <cstdint>

#include "platform/forms.hpp"
#include "platform/graphics.hpp"

namespace platform::fltk {

class FormWindow;

// Whatever a canvas found out about where it draws, forgotten: called whenever any form's window
// is made, shown, hidden or destroyed.
void ForgetDrawingTargets();

class FltkFormHandle : public TFormHandle {
 public:
  explicit FltkFormHandle(TForm& form);
  ~FltkFormHandle() override;

  // Maps the window at the form's place, making it first if need be.
  void Show();
  void Hide();

  // The X window and a graphics context of the form's own, or None when the window is not shown.
  Window XWindow() const;
  // A context whose foreground is `color` and whose clip is `clip`, both in window coordinates.
  // Equal colours and clips in a row send nothing to the server.
  GC DrawingContext(TColor color, const XRectangle& clip) {
    GC gc = CurrentContext(color, clip);
    return gc != nullptr ? gc : ChangeDrawingContext(color, clip);
  }
  // The context if it has that colour and clip already, else null.
  GC CurrentContext(TColor color, const XRectangle& clip) const {
    return color == gc_color_ && ClipKey(clip) == gc_clip_key_ ? gc_ : nullptr;
  }

 private:
  GC ChangeDrawingContext(TColor color, const XRectangle& clip);
  // A drawing compares its clip with the context's once a point: one comparison, not four.
  static std::uint64_t ClipKey(const XRectangle& clip) {
    static_assert(sizeof(XRectangle) == sizeof(std::uint64_t));
    return std::bit_cast<std::uint64_t>(clip);
  }

  TForm& form_;
  FormWindow* window_;
  GC gc_ = nullptr;
  TColor gc_color_ = 0;
  std::uint64_t gc_clip_key_ = 0;
};

}  // namespace platform::fltk
