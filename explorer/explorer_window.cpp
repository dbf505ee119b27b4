/*
 * Turns gestures, keys and panel controls into a changed copy of the settings and replaces the
 * running drawing by one of that copy. Setting changes pass through TryChange, which edits the
 * copy, and Restart, which builds its setup, stops the old drawing, starts the new one and then
 * takes the copy over. The drawing, and a save at another size, report from outside the main loop
 * by waking it, and ShowNews then fetches what is new. setup_ identifies the drawing the window
 * stands for: a frame counts as current, and can be saved or copied, only while it carries that
 * same pointer.
 */
#include "explorer/explorer_window.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>
#include <FL/Fl_RGB_Image.H>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>

#include "explorer/dialogs.hpp"
#include "explorer/layout.hpp"
#include "explorer/png_saving.hpp"
#include "explorer/status_text.hpp"
#include "explorer/view_rules.hpp"
#include "explorer/window_icon.hpp"
#include "ifs/error.hpp"
#include "ifs/palette_collection.hpp"

namespace explorer {

namespace {

using namespace layout;

constexpr double kTurnPerPixel = 0.5;  // degrees a pixel of a middle drag turns
constexpr double kFirstPace = 20e6;    // points a second, before any drawing of a kind is over

// What sets a drawing's pace: the entry, the kind of picture and its samples.
std::string KindOf(const render::Plan& plan) {
  // Size and budget are left out, so a pace measured at one size serves another. An entry "fern"
  // with style 0, coloring 1, supersample 2, no projection and a plan in view gives
  // "fern/0/1/2/2/v".
  return (plan.entry != nullptr ? plan.entry->name : "") + "/" +
         std::to_string(static_cast<int>(plan.style)) + "/" +
         std::to_string(static_cast<int>(plan.coloring)) + "/" + std::to_string(plan.supersample) +
         "/" + (plan.projection ? "3" : "2") + "/" + (plan.InView() ? "v" : "p");
}

// Opened anew at each call; FLTK writes out what was set when the temporary is destroyed, at the
// end of the caller's statement.
Fl_Preferences Preferences() {
  return Fl_Preferences(Fl_Preferences::USER, "fernfractal.org", "fern-explorer");
}

// Empty when no folder is stored, which makes SaveAsked suggest a bare file name.
std::string StoredFolder() {
  char folder[4096] = "";
  Preferences().get("folder", folder, "", sizeof folder);
  return folder;
}

}  // namespace

// The base class is initialised before the members, so it can still read the size from the
// parameter; after the move into exploration_ the body must use the member instead.
ExplorerWindow::ExplorerWindow(Exploration exploration, const ifs::PaletteEnvironment& palettes)
    : Fl_Double_Window(static_cast<int>(exploration.Size().width) + kPanelWidth,
                       static_cast<int>(exploration.Size().height) + kStatusHeight),
      exploration_(std::move(exploration)),
      palettes_(palettes),
      folder_(StoredFolder()) {
  const int width = static_cast<int>(exploration_.Size().width);
  const int height = static_cast<int>(exploration_.Size().height);
  // Widgets made before end() become children of the group then open, and FLTK deletes them with
  // the window, so these raw pointers own nothing.
  picture_ = new PictureArea(0, 0, width, height, *this);
  scroll_ = new Fl_Scroll(width, 0, kPanelWidth, height);
  scroll_->type(Fl_Scroll::VERTICAL);
  panel_ = new ControlPanel(width, 0, *this);
  // Closes the scroll, so that the status line lands in the window and not in the scrolled column.
  scroll_->end();
  status_ = new StatusLine(0, height, width + kPanelWidth, kStatusHeight);
  end();
  // The picture takes up a change of the window's size, while the column keeps its width and the
  // status line its height.
  resizable(picture_);
  size_range(kPanelWidth + 16, kStatusHeight + 16);
  xclass("org.fernfractal.FernExplorer");
  try {
    constexpr int kIconSize = 64;
    const std::vector<std::uint8_t> pixels = IconPixels(kIconSize);
    const Fl_RGB_Image image(pixels.data(), kIconSize, kIconSize, 4);
    icon(&image);  // the window keeps a copy
  } catch (const std::exception&) {
    // A window without its icon is still the explorer.
  }
  callback(Closed);
  // Without a readable collection the list is empty and says so; the window opens all the same.
  try {
    panel_->OfferPalettes(ifs::ReadPaletteCollection(palettes_).gradients, "");
  } catch (const ifs::Error& error) {
    panel_->OfferPalettes({}, "no palette collection");
  }
}

// Both call back into this window, so they must end while its members exist. live_ is declared
// before news_waiting_ and, left to the members' own destruction, would outlive the flag its
// callback sets.
ExplorerWindow::~ExplorerWindow() {
  save_job_.reset();
  live_.reset();
}

// There is no earlier drawing to fall back on, so a first one that fails leaves an empty picture
// and its reason in the status line.
void ExplorerWindow::Start(const std::string& problem) {
  show();
  picture_->take_focus();
  if (!problem.empty()) TellProblem(problem);
  Restart(exploration_, OnFailure::kDrawNothing);
}

void ExplorerWindow::Closed(Fl_Widget* widget, void*) {
  auto* window = static_cast<ExplorerWindow*>(widget);
  // Escape stops the drawing; it does not close the window.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  window->save_job_.reset();
  window->live_.reset();
  window->hide();
}

// On failure, kKeepAsWas leaves the settings alone and returns false, while kDrawNothing takes
// `next` over with no drawing and keeps the reason in failure_. Success and kDrawNothing both
// return true.
bool ExplorerWindow::Restart(Exploration next, OnFailure on_failure) {
  std::shared_ptr<const DrawingSetup> setup;
  std::string failure;
  try {
    setup = next.Setup();
  } catch (const std::bad_alloc&) {
    failure = "not enough memory for the picture.";
  } catch (const ifs::Error& error) {
    failure = std::string(error.what()) + ".";
  }
  // The old drawing has not been touched yet, so settings refused here do not interrupt it.
  if (!setup && on_failure == OnFailure::kKeepAsWas) {
    Note(failure);
    ShowSettings();
    return false;
  }
  if (live_) {
    // A positive rate becomes the guess for the next drawing of this kind; otherwise the one known
    // before stands.
    if (live_->Rate() > 0) paces_[KindOf(live_->Setup()->plan)] = live_->Rate();
    // Waits for the old threads, so that the two drawings do not compete for the processors.
    live_->Stop();
  }
  std::unique_ptr<LiveDrawing> started;
  if (setup) {
    try {
      started = std::make_unique<LiveDrawing>(
          setup,
          [this] {
            // Runs on the drawing's thread, where widgets must not be touched. Only the first news
            // since the last News queues a call: three pictures finished while the main loop is
            // busy wake it once.
            if (!news_waiting_.exchange(true)) Fl::awake(News, this);
          },
          PaceOf(setup->plan));
    } catch (const std::bad_alloc&) {
      failure = "not enough memory for the picture.";
    } catch (const ifs::Error& error) {
      failure = std::string(error.what()) + ".";
    }
  }
  if (!started && on_failure == OnFailure::kKeepAsWas) {
    // The drawing before goes on as it was, from the start.
    Note(failure);
    // A stopped drawing cannot be resumed, so a new one is made from the setup still held.
    if (setup_) {
      live_ = std::make_unique<LiveDrawing>(
          setup_,
          [this] {
            if (!news_waiting_.exchange(true)) Fl::awake(News, this);
          },
          PaceOf(setup_->plan));
    }
    ShowSettings();
    return false;
  }
  // The two change together: setup_ is null exactly when no drawing could be started, which Shown
  // and ShowStatus rely on.
  live_ = std::move(started);
  setup_ = live_ ? setup : nullptr;
  failure_ = failure;
  exploration_ = std::move(next);
  note_.clear();
  // When a drawing did start, the old picture stays on the screen until the first new frame
  // replaces it, so the window does not flash empty.
  if (!setup_) picture_->Show(nullptr);
  title_ = "fern-explorer: " + exploration_.EntryName();
  copy_label(title_.c_str());
  ShowSettings();
  ShowStatus();
  return true;
}

template <class Edit>
void ExplorerWindow::TryChange(Edit&& change, OnFailure on_failure) {
  // The edit may throw halfway through; only the copy is then half changed, and it is dropped.
  Exploration next = exploration_;
  try {
    change(next);
  } catch (const ifs::Error& error) {
    Note(std::string(error.what()) + ".");
    // Puts the control that was just moved back to the value still in force.
    ShowSettings();
    return;
  }
  Restart(std::move(next), on_failure);
}

double ExplorerWindow::PaceOf(const render::Plan& plan) const {
  const auto known = paces_.find(KindOf(plan));
  return known != paces_.end() ? known->second : kFirstPace;
}

// Taken from the plan and not from the options, which may hold no region when the view is fitted.
// Without a setup there is no region, and the gestures do nothing.
std::optional<ifs::Region> ExplorerWindow::Shown() const {
  if (!setup_) return std::nullopt;
  return ShownRegion(setup_->plan);
}

// Zooms, drags, rectangles and arrow keys pass this check before a drawing is disturbed; a resize
// does not.
void ExplorerWindow::NewView(const ifs::Region& region) {
  if (!Showable(region, exploration_.Size())) {
    Note("the view cannot go further: the numbers run out of digits there.");
    return;
  }
  TryChange([&](Exploration& next) { next.SetView(region); });
}

void ExplorerWindow::resize(int x, int y, int w, int h) {
  // The base class lays out the children first, so the picture's new size can be read from the
  // widget below.
  Fl_Double_Window::resize(x, y, w, h);
  const PixelSize before = exploration_.Size();
  const PixelSize after{static_cast<std::uint32_t>(std::max(1, picture_->w())),
                        static_cast<std::uint32_t>(std::max(1, picture_->h()))};
  // Until Start has tried a drawing there is neither a setup nor a failure, and a resize then
  // starts nothing.
  if (after == before || (!live_ && !setup_ && failure_.empty())) return;
  const std::optional<ifs::Region> region = Shown();
  // The window already has its new size, so the old settings cannot be kept if this fails. The
  // view goes round the history, so that Back returns to a view the person chose and not to a step
  // of the resizing.
  TryChange(
      [&](Exploration& next) {
        next.SetSize(after);
        if (region) next.SetViewKeepingHistory(Resized(*region, before, after));
      },
      OnFailure::kDrawNothing);
}

void ExplorerWindow::News(void* window) {
  auto* self = static_cast<ExplorerWindow*>(window);
  // Cleared before looking: a frame that arrives during ShowNews then queues another call. Cleared
  // afterwards, its wake-up could be swallowed and the frame left unseen.
  self->news_waiting_.store(false);
  self->ShowNews();
}

// News does not say who sent it, so the drawing and the save are both asked. A late call from a
// replaced drawing just finds nothing new.
void ExplorerWindow::ShowNews() {
  if (live_) {
    std::shared_ptr<const Frame> frame = live_->LatestFrame();
    if (live_->GetState() == LiveDrawing::State::kFailed) {
      picture_->Show(nullptr);
    } else if (frame && frame != picture_->Shown()) {
      picture_->Show(std::move(frame));
    }
  }
  if (save_job_ && save_job_->Finished()) {
    const std::string problem = save_job_->Problem();
    note_ = problem.empty() ? "saved " + save_job_->Path() : problem;
    save_job_.reset();
  }
  ShowStatus();
}

void ExplorerWindow::ShowStatus() {
  const std::string entry = exploration_.EntryName();
  if (!setup_) {
    status_->Show(entry + "   " + failure_ + (note_.empty() ? "" : "   " + note_), "");
    return;
  }
  const std::shared_ptr<const Frame>& frame = picture_->Shown();
  std::string state = "starting";
  if (live_) {
    switch (live_->GetState()) {
      case LiveDrawing::State::kDrawing:
        state = "drawing";
        break;
      case LiveDrawing::State::kDone:
        state = "done";
        break;
      case LiveDrawing::State::kStopped:
        state = "stopped";
        break;
      case LiveDrawing::State::kFailed:
        state = live_->Failure() + ".";
        break;
    }
  }
  // After a change the old picture is still shown for a while; its points and seconds belong to
  // another setup, so they read 0 and no command is offered until the first new frame.
  const bool current = frame && frame->setup == setup_;
  const StatusFacts facts{.entry = entry,
                          .view = ShownRegion(setup_->plan),
                          .points = current ? frame->points : 0,
                          .budget = setup_->plan.chains.points,
                          .seconds = current ? frame->seconds : 0,
                          .state = state + (note_.empty() ? "" : "   " + note_)};
  status_->Show(StatusText(facts),
                current ? CopiedCommand(frame->setup->CommandLine(frame->points), entry) : "");
}

void ExplorerWindow::ShowSettings() {
  panel_->ShowSettings(exploration_, setup_ && setup_->palette
                                         ? std::optional(setup_->palette->colors)
                                         : std::optional<std::array<ifs::Rgb, 256>>());
}

void ExplorerWindow::Note(const std::string& note) {
  note_ = note;
  ShowStatus();
}

void ExplorerWindow::ZoomAt(int x, int y, double factor) {
  if (const auto region = Shown()) NewView(ZoomAbout(*region, exploration_.Size(), x, y, factor));
}

void ExplorerWindow::DragBy(int dx, int dy) {
  if (const auto region = Shown()) NewView(Dragged(*region, exploration_.Size(), dx, dy));
}

void ExplorerWindow::FrameRectangle(int x0, int y0, int x1, int y1) {
  if (const auto region = Shown()) {
    NewView(RectangleOf(*region, exploration_.Size(), x0, y0, x1, y1));
  }
}

void ExplorerWindow::TurnBy(int dx, int dy) {
  // A flat entry has nothing to turn. Otherwise the angles add up from the present ones, or from
  // zero: a drag of 10 pixels right and 20 down adds 5 degrees to y and 10 to x.
  if (!exploration_.ThreeD()) return;
  render::Rotation turn = exploration_.Options().rotate.value_or(render::Rotation{0, 0, 0});
  turn.x += dy * kTurnPerPixel;
  turn.y += dx * kTurnPerPixel;
  TryChange([&](Exploration& next) { next.SetRotation(turn); });
}

// True means the key was used, even when there is no region to move. Arrows and the like go by key
// code, the rest by the character typed, so that plus works wherever the keyboard has it.
bool ExplorerWindow::NavigationKey(int key, char typed) {
  const std::optional<ifs::Region> region = Shown();
  switch (key) {
    case FL_Escape:
      StopAsked();
      return true;
    case FL_BackSpace:
      TryChange([](Exploration& next) { next.Back(); });
      return true;
    case FL_Left:
    case FL_Right:
    case FL_Up:
    case FL_Down:
      if (region) {
        NewView(Panned(*region,
                       key == FL_Left    ? -kKeyPan
                       : key == FL_Right ? kKeyPan
                                         : 0,
                       key == FL_Down ? -kKeyPan
                       : key == FL_Up ? kKeyPan
                                      : 0));
      }
      return true;
    default:
      break;
  }
  switch (typed) {
    case '+':
    case '=':
      if (region) NewView(ZoomAboutCentre(*region, kWheelZoom));
      return true;
    case '-':
      // The reciprocal of the step for plus, so that one minus undoes one plus.
      if (region) NewView(ZoomAboutCentre(*region, 1 / kWheelZoom));
      return true;
    case '0':
      TryChange([](Exploration& next) { next.Fit(); });
      return true;
    default:
      return false;
  }
}

void ExplorerWindow::OpenAsked() {
  const std::optional<std::string> path = ChooseDefinitionFile(folder_);
  if (!path) return;
  // Remembered before the file is read, so a file that turns out malformed still leads the next
  // dialog to its folder.
  folder_ = std::filesystem::path(*path).parent_path().string();
  Preferences().set("folder", folder_.c_str());
  Exploration next = exploration_;
  try {
    next.OpenFile(*path);
  } catch (const std::bad_alloc&) {
    TellProblem("not enough memory to read " + *path + ".");
    return;
  } catch (const ifs::Error& error) {
    // The file and the picture open before stay as they were.
    std::fprintf(stderr, "fern-explorer: %s.\n", error.what());
    TellProblem(std::string(error.what()) + ".");
    return;
  }
  Restart(std::move(next), OnFailure::kDrawNothing);
}

void ExplorerWindow::SaveAsked() {
  // Holding the pointer keeps this very frame alive, even if newer ones replace it on the screen
  // before it is written.
  const std::shared_ptr<const Frame> frame = picture_->Shown();
  if (!frame || frame->setup != setup_) {
    Note("there is no picture to save yet.");
    return;
  }
  const std::string name = exploration_.EntryName() + ".png";
  const std::string suggested =
      folder_.empty() ? name : (std::filesystem::path(folder_) / name).string();
  const std::optional<SaveChoice> choice =
      ChooseWhereToSave(suggested, {frame->width, frame->height});
  if (!choice) return;
  // At the frame's own size its bytes are written as they are; another size needs a SaveJob, which
  // gets the same setup and number of points.
  if (choice->size == PixelSize{frame->width, frame->height}) {
    const std::string problem =
        SavePng(choice->path, *RowsOfFrame(*frame), frame->setup->Texts(frame->points));
    Note(problem.empty() ? "saved " + choice->path : problem);
    if (!problem.empty()) TellProblem(problem);
    return;
  }
  try {
    // An earlier save still under way is ended first, so that two jobs never run together.
    save_job_.reset();
    save_job_ =
        std::make_unique<SaveJob>(*frame->setup, frame->points, choice->size, choice->path, [this] {
          if (!news_waiting_.exchange(true)) Fl::awake(News, this);
        });
    Note("saving " + choice->path + " at " + std::to_string(choice->size.width) + " x " +
         std::to_string(choice->size.height) + "...");
  } catch (const std::bad_alloc&) {
    TellProblem("not enough memory for a picture of that size.");
  } catch (const ifs::Error& error) {
    TellProblem(std::string(error.what()) + ".");
  }
}

void ExplorerWindow::CopyAsked() {
  const std::shared_ptr<const Frame> frame = picture_->Shown();
  if (!frame || frame->setup != setup_) {
    Note("there is no picture to copy the command of yet.");
    return;
  }
  // The command names the points in this frame, not the budget, so it describes the picture seen
  // even halfway through a drawing.
  const std::string line =
      CopiedCommand(frame->setup->CommandLine(frame->points), exploration_.EntryName());
  // Destination 1 is the clipboard; 0 would be the selection.
  Fl::copy(line.c_str(), static_cast<int>(line.size()), 1);
  Note("command copied");
}

void ExplorerWindow::StopAsked() {
  // Stop returns once the threads are over, so the state shown next is final. live_ and setup_
  // stay, and the unfinished picture can still be saved.
  if (live_) live_->Stop();
  ShowStatus();
}

void ExplorerWindow::EntryChosen(std::size_t index) {
  // Choosing the present entry again does nothing while it has a drawing, but tries once more if
  // it could not be drawn.
  if (index == exploration_.EntryIndex() && setup_) return;
  TryChange([&](Exploration& next) { next.ChooseEntry(index); }, OnFailure::kDrawNothing);
}

void ExplorerWindow::StyleChosen(render::Style style) {
  TryChange([&](Exploration& next) { next.SetStyle(style); });
}

void ExplorerWindow::ColoringChosen(render::MapColoring coloring) {
  TryChange([&](Exploration& next) { next.SetColoring(coloring); });
}

void ExplorerWindow::PaletteChosen(const std::optional<std::string>& text) {
  TryChange([&](Exploration& next) { next.SetPalette(text); });
}

void ExplorerWindow::GammaChosen(double gamma) {
  TryChange([&](Exploration& next) { next.SetGamma(gamma); });
}

void ExplorerWindow::ExposureChosen(double exposure) {
  TryChange([&](Exploration& next) { next.SetExposure(exposure); });
}

void ExplorerWindow::SupersampleChosen(std::uint32_t supersample) {
  TryChange([&](Exploration& next) { next.SetSupersample(supersample); });
}

void ExplorerWindow::RotationChosen(const render::Rotation& rotation) {
  TryChange([&](Exploration& next) { next.SetRotation(rotation); });
}

void ExplorerWindow::PerspectiveChosen(double distance) {
  TryChange([&](Exploration& next) {
    // Zero or less from the control stands for no perspective.
    next.SetPerspective(distance > 0 ? std::optional(distance) : std::nullopt);
  });
}

void ExplorerWindow::BudgetChosen(double points_a_pixel) {
  TryChange([&](Exploration& next) { next.SetBudgetPerPixel(points_a_pixel); });
}

}  // namespace explorer
