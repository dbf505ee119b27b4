#pragma once
// The explorer's window: the picture, the controls and the status line, and everything a change
// does: the drawing in progress cancelled, a new one started on every processor, its pictures
// shown as they come, saved or copied as fern-render's command line on request.

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Scroll.H>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "explorer/control_panel.hpp"
#include "explorer/exploration.hpp"
#include "explorer/live_drawing.hpp"
#include "explorer/picture_area.hpp"
#include "explorer/save_job.hpp"
#include "explorer/status_line.hpp"

namespace explorer {

class ExplorerWindow : public Fl_Double_Window,
                       private PictureArea::Listener,
                       private ControlPanel::Listener {
 public:
  // The window for `exploration`, whose first drawing starts once it is shown.
  ExplorerWindow(Exploration exploration, const ifs::PaletteEnvironment& palettes);
  ~ExplorerWindow() override;

  // Shows the window and starts drawing; tells `problem` in a dialog first when there is one.
  void Start(const std::string& problem);
  void resize(int x, int y, int w, int h) override;

 private:
  enum class OnFailure { kKeepAsWas, kDrawNothing };

  // Cancels the drawing, starts `next`'s; true when it took the place of the exploration.
  bool Restart(Exploration next, OnFailure on_failure);
  // A change of the settings made on a copy, which takes their place if the library allows.
  template <class Edit>
  void TryChange(Edit&& change, OnFailure on_failure = OnFailure::kKeepAsWas);
  void NewView(const ifs::Region& region);
  std::optional<ifs::Region> Shown() const;
  double PaceOf(const render::Plan& plan) const;

  static void News(void* window);
  static void Closed(Fl_Widget* window, void*);
  void ShowNews();
  void ShowStatus();
  void ShowSettings();
  void Note(const std::string& note);

  // PictureArea::Listener
  void ZoomAt(int x, int y, double factor) override;
  void DragBy(int dx, int dy) override;
  void FrameRectangle(int x0, int y0, int x1, int y1) override;
  void TurnBy(int dx, int dy) override;
  bool NavigationKey(int key, char typed) override;
  // ControlPanel::Listener
  void OpenAsked() override;
  void SaveAsked() override;
  void CopyAsked() override;
  void StopAsked() override;
  void EntryChosen(std::size_t index) override;
  void StyleChosen(render::Style style) override;
  void ColoringChosen(render::MapColoring coloring) override;
  void PaletteChosen(const std::optional<std::string>& text) override;
  void GammaChosen(double gamma) override;
  void ExposureChosen(double exposure) override;
  void SupersampleChosen(std::uint32_t supersample) override;
  void RotationChosen(const render::Rotation& rotation) override;
  void PerspectiveChosen(double distance) override;
  void BudgetChosen(double points_a_pixel) override;

  Exploration exploration_;
  ifs::PaletteEnvironment palettes_;
  PictureArea* picture_;
  Fl_Scroll* scroll_;
  ControlPanel* panel_;
  StatusLine* status_;
  std::unique_ptr<LiveDrawing> live_;
  std::shared_ptr<const DrawingSetup> setup_;  // of the drawing; null when it could not start
  std::string failure_;                        // why not
  std::string note_;                           // the outcome of the last request
  std::string title_;
  std::string folder_;  // where the last file was opened
  // The pace of the last drawing of each kind, to plan the next one's first round by, so that its
  // first picture comes soon.
  std::map<std::string, double> paces_;
  std::atomic<bool> news_waiting_{false};
  std::unique_ptr<SaveJob> save_job_;
};

}  // namespace explorer
