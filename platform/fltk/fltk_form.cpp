#include "platform/fltk/fltk_form.hpp"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/x.H>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/controls.hpp"
#include "platform/fltk/point_batch.hpp"
#include "platform/icon_group.hpp"
#include "platform/resources.hpp"

namespace platform::fltk {

namespace {

// A push button that Space and Enter press while it has the keyboard focus.
class PushButton : public Fl_Button {
 public:
  PushButton(TButton& button)
      : Fl_Button(button.Left, button.Top, button.Width, button.Height), button_(button) {
    copy_label(button.Caption.c_str());
    callback([](Fl_Widget*, void* self) { static_cast<PushButton*>(self)->Press(); }, this);
  }

  int handle(int event) override {
    if (event == FL_KEYBOARD && Fl::focus() == this &&
        (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) &&
        !(Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META))) {
      Press();
      return 1;
    }
    return Fl_Button::handle(event);
  }

 private:
  void Press() {
    button_.Click();
    // Whatever the handler drew leaves the client now, not at the next event.
    SendPendingPoints();
    XFlush(fl_display);
  }

  TButton& button_;
};

// The application's icon "MAINICON" in every size it carries, for the window manager. A program
// without a usable icon still comes up, with the window manager's default icon.
void GiveApplicationIcon(Fl_Window& window) {
  const auto group = FindResourceData(TResourceType::kGroupIcon, "MAINICON");
  if (!group) return;
  std::vector<TIconImage> images;
  try {
    images = DecodeIconGroup(*group);
  } catch (const EInvalidIcon&) {
    return;
  }
  std::vector<std::vector<unsigned char>> rgba(images.size());
  std::vector<std::unique_ptr<Fl_RGB_Image>> owned;
  std::vector<const Fl_RGB_Image*> icons;
  for (std::size_t i = 0; i < images.size(); ++i) {
    for (std::uint32_t argb : images[i].pixels) {
      rgba[i].insert(rgba[i].end(),
                     {static_cast<unsigned char>(argb >> 16), static_cast<unsigned char>(argb >> 8),
                      static_cast<unsigned char>(argb), static_cast<unsigned char>(argb >> 24)});
    }
    owned.push_back(
        std::make_unique<Fl_RGB_Image>(rgba[i].data(), images[i].width, images[i].height, 4));
    icons.push_back(owned.back().get());
  }
  // FLTK copies the images.
  window.icons(icons.data(), static_cast<int>(icons.size()));
}

}  // namespace

// Single-buffered, so that drawing into the X window is what shows; no widget is resizable, so
// the controls stay where they are whatever happens to the window.
class FormWindow : public Fl_Window {
 public:
  explicit FormWindow(TForm& form)
      : Fl_Window(form.Left, form.Top, form.Width, form.Height), form_(form) {
    copy_label(form.Caption.c_str());
    xclass(FERN_APP_ID);
    GiveApplicationIcon(*this);
    // FLTK's keyboard focus visits a window's widgets in the order they were added.
    for (TWinControl* control : ControlsInTabOrder(form)) {
      if (auto* button = dynamic_cast<TButton*>(control)) add(new PushButton(*button));
    }
    end();
    resizable(nullptr);
    size_range(1, 1);
    callback([](Fl_Widget*, void* self) { static_cast<FormWindow*>(self)->form_.Close(); }, this);
  }

 private:
  TForm& form_;
};

FltkFormHandle::FltkFormHandle(TForm& form) : form_(form), window_(new FormWindow(form)) {
  ForgetDrawingTargets();
}

FltkFormHandle::~FltkFormHandle() {
  SendPendingPoints();
  ForgetDrawingTargets();
  if (gc_ != nullptr) XFreeGC(fl_display, gc_);
  delete window_;
}

void FltkFormHandle::Show() {
  SendPendingPoints();
  const bool first = !window_->shown();
  window_->show();
  ForgetDrawingTargets();
  if (!first) return;
  Window xid = fl_xid(window_);
  // The window gets WM_CLASS "name", "Name" from FLTK; the desktop id is used as it stands.
  std::string app_id = FERN_APP_ID;
  XClassHint class_hint{app_id.data(), app_id.data()};
  XSetClassHint(fl_display, xid, &class_hint);
  // FLTK keeps a bordered window's top-left below an assumed title bar when mapping it; the form
  // goes exactly where it was designed, and window managers are told the place was asked for.
  // Left and Top place the window as a whole: under a window manager the frame's outer top-left
  // goes there (north-west gravity, not FLTK's static one), the client area inside the frame.
  XSizeHints* hints = XAllocSizeHints();
  long supplied = 0;
  XGetWMNormalHints(fl_display, xid, hints, &supplied);
  hints->flags |= USPosition | PPosition | PWinGravity;
  hints->x = form_.Left;
  hints->y = form_.Top;
  hints->win_gravity = NorthWestGravity;
  XSetWMNormalHints(fl_display, xid, hints);
  XFree(hints);
  XMoveWindow(fl_display, xid, form_.Left, form_.Top);
  if (Fl_Widget* first_control = window_->children() > 0 ? window_->child(0) : nullptr) {
    first_control->take_focus();
  }
  XFlush(fl_display);
}

void FltkFormHandle::Hide() {
  SendPendingPoints();
  window_->hide();
  ForgetDrawingTargets();
}

Window FltkFormHandle::XWindow() const {
  return window_->shown() ? fl_xid(window_) : None;
}

GC FltkFormHandle::ChangeDrawingContext(TColor color, const XRectangle& clip) {
  // The points gathered so far are drawn in the context as it was.
  SendPendingPoints();
  const unsigned long pixel = fl_xpixel(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  const bool created = gc_ == nullptr;
  if (created) {
    XGCValues values{};
    values.foreground = pixel;
    gc_ = XCreateGC(fl_display, XWindow(), GCForeground, &values);
  } else if (color != gc_color_) {
    XSetForeground(fl_display, gc_, pixel);
  }
  gc_color_ = color;
  if (created || ClipKey(clip) != gc_clip_key_) {
    XRectangle whole = clip;
    XSetClipRectangles(fl_display, gc_, 0, 0, &whole, 1, YXBanded);
    gc_clip_key_ = ClipKey(clip);
  }
  return gc_;
}

}  // namespace platform::fltk

void TForm::Show() {
  if (Handle() == nullptr) SetHandle(std::make_unique<platform::fltk::FltkFormHandle>(*this));
  static_cast<platform::fltk::FltkFormHandle*>(Handle())->Show();
}

void TForm::Close() {
  if (Handle() != nullptr) static_cast<platform::fltk::FltkFormHandle*>(Handle())->Hide();
}
