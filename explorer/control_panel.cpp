/*
 * Lays out a column of FLTK widgets and carries settings between them and the explorer in both
 * directions. Outward, the widgets that take input share one static callback, which finds the
 * panel through its user data and lets Changed turn the widget into a single Listener call.
 * Inward, ShowSettings writes an exploration's state into the widgets and greys out those that do
 * not apply. The palette browser and palette_texts_ are filled in step, so that a picked line
 * leads back to its text. OfferPalettes empties both, so ShowSettings has to follow it for the
 * current palette to be marked again.
 */
#include "explorer/control_panel.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>

#include <cmath>

#include "explorer/layout.hpp"
#include "ifs/catalogue.hpp"

namespace explorer {

namespace {

using namespace layout;

// The label pointer is kept by FLTK, not copied, so it must outlive the field; the callers pass
// literals or null.
Fl_Value_Input* ValueInput(int x, int y, int w, const char* label, double low, double high,
                           double step) {
  auto* input = new Fl_Value_Input(x, y, w, kRow, label);
  input->range(low, high);
  input->step(step);
  // Taken when Enter is pressed or the field is left, not at every key.
  input->when(FL_WHEN_ENTER_KEY | FL_WHEN_RELEASE);
  return input;
}

// A list's line as it is: no formatting characters taken from a name.
void Plain(Fl_Hold_Browser* browser) {
  browser->format_char('\0');
  // The callback runs as the selection changes, not only when the mouse button is released.
  browser->when(FL_WHEN_CHANGED);
}

}  // namespace

// The Fl_Group constructor leaves the group open, so the widgets made below become its children
// and are deleted with it; that is why nothing here frees them. The listener is kept by reference
// and must outlive the panel.
ControlPanel::ControlPanel(int x, int y, Listener& listener)
    : Fl_Group(x, y, kPanelWidth, kPanelContentHeight), listener_(listener) {
  const int left = x + kMargin, full = kPanelWidth - 2 * kMargin;
  // Two columns share the width with one gap between them: a full width of 300 and a gap of 10,
  // say, give 145 each.
  const int half = (full - kGap) / 2;
  open_ = new Fl_Button(left, y + kButtonsY, half, kRow, "&Open...");
  open_->shortcut(FL_CTRL + 'o');
  save_ = new Fl_Button(left + half + kGap, y + kButtonsY, half, kRow, "&Save PNG...");
  save_->shortcut(FL_CTRL + 's');
  copy_ = new Fl_Button(left, y + kButtonsY + kRow + kGap, half, kRow, "&Copy command");
  copy_->shortcut(FL_CTRL + 'c');
  stop_ = new Fl_Button(left + half + kGap, y + kButtonsY + kRow + kGap, half, kRow, "S&top");
  entries_ = new Fl_Hold_Browser(left, y + kEntriesY, full, kEntriesHeight, "Entry");
  entries_->align(FL_ALIGN_TOP_LEFT);
  Plain(entries_);
  // Static because the browser keeps this pointer instead of copying the widths. The 0 ends the
  // list; text after the second tab takes the rest of the line.
  static int columns[] = {130, 50, 0};
  entries_->column_widths(columns);
  entries_->column_char('\t');
  style_ = new Fl_Choice(x + kValueX, y + kStyleY, kPanelWidth - kValueX - kMargin, kRow, "Style");
  // The bar separates items, so points is 0 and density 1; Changed and ShowSettings both count on
  // this order.
  style_->add("points|density");
  coloring_ = new Fl_Choice(x + kValueX, y + kColoringY, kPanelWidth - kValueX - kMargin, kRow,
                            "Colouring");
  // The items' indices 0, 1 and 2 must match the array in Changed and the mapping in ShowSettings.
  coloring_->add("one colour|by map, fixed|by map, blend");
  palettes_ = new Fl_Hold_Browser(left, y + kPalettesY, full, kPalettesHeight, "Palette");
  palettes_->align(FL_ALIGN_TOP_LEFT);
  Plain(palettes_);
  preview_ = new PaletteStrip(left, y + kPreviewY, full, kPreviewHeight);
  const int value_width = kPanelWidth - kValueX - kMargin;
  gamma_ = ValueInput(x + kValueX, y + kGammaY, value_width, "Gamma", 0.1, 10, 0.1);
  exposure_ = ValueInput(x + kValueX, y + kExposureY, value_width, "Exposure", 0.01, 100, 0.01);
  supersample_ = new Fl_Spinner(x + kValueX, y + kSupersampleY, value_width, kRow, "Supersample");
  supersample_->type(FL_INT_INPUT);
  supersample_->range(1, 8);
  supersample_->step(1);
  // Both gaps are taken off before dividing: a width of 200 and a gap of 10 would give fields of
  // 60 at offsets 0, 70 and 140.
  const int third = (value_width - 2 * kGap) / 3;
  const char* turn_labels[] = {"Turn x y z", nullptr, nullptr};
  for (int axis = 0; axis < 3; ++axis) {
    turn_[axis] = ValueInput(x + kValueX + axis * (third + kGap), y + kRotateY, third,
                             turn_labels[axis], -360, 360, 1);
  }
  perspective_ =
      ValueInput(x + kValueX, y + kPerspectiveY, value_width, "Perspective", 0, 1e6, 0.1);
  perspective_->tooltip("the distance of the eye, for a 3D entry; 0: none");
  budget_ = ValueInput(x + kValueX, y + kBudgetY, value_width, "Points a pixel", 0, 1e6, 1);
  // A control missing from this list would never reach Changed.
  for (Fl_Widget* widget : std::initializer_list<Fl_Widget*>{
           open_, save_, copy_, stop_, entries_, style_, coloring_, palettes_, gamma_, exposure_,
           supersample_, turn_[0], turn_[1], turn_[2], perspective_, budget_}) {
    widget->callback(Called, this);
  }
  end();
}

void ControlPanel::Called(Fl_Widget* widget, void* panel) {
  static_cast<ControlPanel*>(panel)->Changed(widget);
}

// Tells the widgets apart by address and passes on the value now shown. Setting a value from code
// runs no FLTK callback, so ShowSettings does not come back through here.
void ControlPanel::Changed(Fl_Widget* widget) {
  if (widget == open_) return listener_.OpenAsked();
  if (widget == save_) return listener_.SaveAsked();
  if (widget == copy_) return listener_.CopyAsked();
  if (widget == stop_) return listener_.StopAsked();
  if (widget == entries_) {
    if (entries_->value() > 0)
      listener_.EntryChosen(static_cast<std::size_t>(entries_->value() - 1));
    return;
  }
  if (widget == style_) {
    return listener_.StyleChosen(style_->value() == 1 ? render::Style::kDensity
                                                      : render::Style::kPoints);
  }
  if (widget == coloring_) {
    const render::MapColoring colorings[] = {
        render::MapColoring::kNone, render::MapColoring::kFixed, render::MapColoring::kBlend};
    // Fl_Choice gives -1 while nothing is picked; the clamp makes that kNone.
    return listener_.ColoringChosen(colorings[std::clamp(coloring_->value(), 0, 2)]);
  }
  if (widget == palettes_) {
    const int line = palettes_->value();
    if (line < 1 || static_cast<std::size_t>(line) > palette_texts_.size()) return;
    const std::string& text = palette_texts_[static_cast<std::size_t>(line - 1)];
    // The empty text belongs to the "(none)" line and is reported as no palette.
    return listener_.PaletteChosen(text.empty() ? std::nullopt : std::optional(text));
  }
  if (widget == gamma_) return listener_.GammaChosen(gamma_->value());
  if (widget == exposure_) return listener_.ExposureChosen(exposure_->value());
  if (widget == supersample_) {
    return listener_.SupersampleChosen(
        static_cast<std::uint32_t>(std::lround(supersample_->value())));
  }
  if (widget == turn_[0] || widget == turn_[1] || widget == turn_[2]) {
    // A rotation is reported whole, so changing one axis sends the other two as they are shown.
    return listener_.RotationChosen({turn_[0]->value(), turn_[1]->value(), turn_[2]->value()});
  }
  if (widget == perspective_) return listener_.PerspectiveChosen(perspective_->value());
  if (widget == budget_) return listener_.BudgetChosen(budget_->value());
}

void ControlPanel::OfferPalettes(const std::vector<ifs::Gradient>& gradients,
                                 const std::string& why_none) {
  palettes_->clear();
  palette_texts_.clear();
  palettes_->add(gradients.empty() ? ("(none: " + why_none + ")").c_str() : "(none)");
  palette_texts_.push_back("");
  for (const ifs::Gradient& gradient : gradients) {
    palettes_->add((std::to_string(gradient.number) + "  " + gradient.name).c_str());
    palette_texts_.push_back(std::to_string(gradient.number));
  }
}

void ControlPanel::ShowSettings(const Exploration& exploration,
                                const std::optional<std::array<ifs::Rgb, 256>>& palette) {
  const render::RenderOptions& o = exploration.Options();
  const std::string list = ifs::ListEntries(exploration.Entries());
  if (list != entries_shown_) {
    entries_shown_ = list;
    entries_->clear();
    // Each line has to end in a newline: after the last one, end + 1 equals the size and the loop
    // stops.
    for (std::size_t start = 0; start < list.size();) {
      const std::size_t end = list.find('\n', start);
      entries_->add(list.substr(start, end - start).c_str());
      start = end + 1;
    }
  }
  if (!exploration.Entries().empty()) {
    entries_->select(static_cast<int>(exploration.EntryIndex() + 1));
    entries_->activate();
  } else {
    entries_->deactivate();
  }
  const bool density = o.style == render::Style::kDensity;
  style_->value(density ? 1 : 0);
  coloring_->value(o.color_by_map == render::MapColoring::kFixed   ? 1
                   : o.color_by_map == render::MapColoring::kBlend ? 2
                                                                   : 0);
  // The palette's line; one from a file of its own is added at the end.
  int line = 1;
  if (const std::optional<std::string>& text = exploration.PaletteText()) {
    line = 0;
    for (std::size_t i = 1; i < palette_texts_.size(); ++i) {
      if (palette_texts_[i] == *text) line = static_cast<int>(i + 1);
    }
    // The text is stored along with the line, so the next call finds it and does not add it again.
    if (line == 0) {
      palettes_->add(text->c_str());
      palette_texts_.push_back(*text);
      line = palettes_->size();
    }
  }
  palettes_->select(line);
  palettes_->make_visible(line);
  preview_->Show(palette);
  gamma_->value(o.gamma);
  exposure_->value(o.exposure);
  supersample_->value(o.supersample);
  // A missing rotation or perspective is shown as zeros.
  const render::Rotation turn = o.rotate.value_or(render::Rotation{0, 0, 0});
  turn_[0]->value(turn.x);
  turn_[1]->value(turn.y);
  turn_[2]->value(turn.z);
  perspective_->value(o.perspective.value_or(0));
  budget_->value(exploration.BudgetPerPixel());
  for (Fl_Widget* widget :
       std::initializer_list<Fl_Widget*>{coloring_, gamma_, exposure_, supersample_}) {
    density ? widget->activate() : widget->deactivate();
  }
  // Fixed map colours switch the palette list off too, since Exploration::Effective leaves the
  // palette out for them.
  density&& o.color_by_map != render::MapColoring::kFixed ? palettes_->activate()
                                                          : palettes_->deactivate();
  for (Fl_Widget* widget :
       std::initializer_list<Fl_Widget*>{turn_[0], turn_[1], turn_[2], perspective_}) {
    exploration.ThreeD() ? widget->activate() : widget->deactivate();
  }
}

}  // namespace explorer
