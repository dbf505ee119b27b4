#pragma once
// The column of controls beside the picture, each reachable with the mouse and, through Tab and
// the shortcuts, with the keyboard: Open, Save PNG, Copy command, Stop, the entries of the file,
// the style, the colouring, the palette with its preview, gamma, exposure, supersampling, a 3D
// entry's turn and perspective, and the budget of points.

#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Value_Input.H>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "explorer/exploration.hpp"
#include "explorer/palette_strip.hpp"
#include "ifs/palette_collection.hpp"
#include "render/options.hpp"

namespace explorer {

class ControlPanel : public Fl_Group {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OpenAsked() = 0;
    virtual void SaveAsked() = 0;
    virtual void CopyAsked() = 0;
    virtual void StopAsked() = 0;
    virtual void EntryChosen(std::size_t index) = 0;
    virtual void StyleChosen(render::Style style) = 0;
    virtual void ColoringChosen(render::MapColoring coloring) = 0;
    // The text that --palette takes; none for no palette.
    virtual void PaletteChosen(const std::optional<std::string>& text) = 0;
    virtual void GammaChosen(double gamma) = 0;
    virtual void ExposureChosen(double exposure) = 0;
    virtual void SupersampleChosen(std::uint32_t supersample) = 0;
    virtual void RotationChosen(const render::Rotation& rotation) = 0;
    // 0: none.
    virtual void PerspectiveChosen(double distance) = 0;
    virtual void BudgetChosen(double points_a_pixel) = 0;
  };

  // At (x, y), kPanelWidth wide and kPanelContentHeight high.
  ControlPanel(int x, int y, Listener& listener);

  // The palettes of the collection to offer; `why_none` is shown when there are none.
  void OfferPalettes(const std::vector<ifs::Gradient>& gradients, const std::string& why_none);
  // Every control as the exploration has it.
  void ShowSettings(const Exploration& exploration,
                    const std::optional<std::array<ifs::Rgb, 256>>& palette);

 private:
  static void Called(Fl_Widget* widget, void* panel);
  void Changed(Fl_Widget* widget);

  Listener& listener_;
  Fl_Button* open_;
  Fl_Button* save_;
  Fl_Button* copy_;
  Fl_Button* stop_;
  Fl_Hold_Browser* entries_;
  Fl_Choice* style_;
  Fl_Choice* coloring_;
  Fl_Hold_Browser* palettes_;
  PaletteStrip* preview_;
  Fl_Value_Input* gamma_;
  Fl_Value_Input* exposure_;
  Fl_Spinner* supersample_;
  Fl_Value_Input* turn_[3];
  Fl_Value_Input* perspective_;
  Fl_Value_Input* budget_;
  std::vector<std::string> palette_texts_;  // by line of the list, less one; "" for none
  std::string entries_shown_;               // the list's text, to fill it only when it changes
};

}  // namespace explorer
