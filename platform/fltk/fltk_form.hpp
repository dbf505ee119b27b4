#pragma once
// The window of a form on X: a single-buffered FLTK window holding the form's buttons, and the
// drawing state through which the canvases of its paint boxes draw straight into the X window.

#include <X11/Xlib.h>

#include <FL/Fl_Window.H>

#include "platform/forms.hpp"
#include "platform/graphics.hpp"

namespace platform::fltk {

class FormWindow;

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
  GC DrawingContext(TColor color, const XRectangle& clip);

 private:
  TForm& form_;
  FormWindow* window_;
  GC gc_ = nullptr;
  TColor gc_color_ = 0;
  XRectangle gc_clip_{};
};

}  // namespace platform::fltk
