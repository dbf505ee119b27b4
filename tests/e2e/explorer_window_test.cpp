// fern-explorer as a person uses it, on an X server of the test's own, bare and under a real
// window manager: an entry opened from the command line and through the file chooser, an entry
// picked from the list, the wheel's zoom, a change while a drawing runs, a malformed file, the
// saved picture and the copied command against fern-render's bytes, the screen against the saved
// picture, and closing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "explorer/layout.hpp"
#include "harness/files.hpp"
#include "tests/render/shell_words.hpp"
#include "tests/tools/png_file.hpp"
#include "tests/x_harness/window_manager.hpp"
#include "tests/x_harness/x_session.hpp"

// After the tests' own headers, whose names Xlib's macros (None, Status) would take.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace x_harness;
using fern_render_test::PngFile;
using fern_render_test::ReadPng;

const std::string kClassic = std::string(IFS_FIXTURES) + "/classic.ifs";
constexpr int kWidth = 400, kHeight = 300;
const std::vector<std::string> kSmall = {"--width", "400", "--height", "300"};

enum class Desktop { kBareServer, kOpenbox };

struct Region {
  double x_min, y_min, x_max, y_max;
};

// The value of `option` in a command line's words.
std::optional<std::string> ValueOf(const std::vector<std::string>& words,
                                   const std::string& option) {
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == option) return words[i + 1];
  }
  return std::nullopt;
}

std::optional<Region> ViewOf(const std::string& line) {
  const std::optional<std::string> view = ValueOf(ShellWords(line), "--view");
  if (!view) return std::nullopt;
  Region r{};
  if (std::sscanf(view->c_str(), "%lf,%lf,%lf,%lf", &r.x_min, &r.y_min, &r.x_max, &r.y_max) != 4) {
    return std::nullopt;
  }
  return r;
}

// The zoom rule of the manual page, worked out here: the point at the middle of the pointer's
// pixel stays, the region shrinks about it by the factor.
Region ZoomedAbout(const Region& r, double px, double py, double factor) {
  const double x = r.x_min + (px + 0.5) * (r.x_max - r.x_min) / kWidth;
  const double y = r.y_max - (py + 0.5) * (r.y_max - r.y_min) / kHeight;
  return {x - (x - r.x_min) / factor, y - (y - r.y_min) / factor, x + (r.x_max - x) / factor,
          y + (r.y_max - y) / factor};
}

// The columns from the leftmost to the rightmost pixel unlike the top left corner's, which is
// the background in every view of the tests.
int LitWidth(const Picture& picture) {
  int left = picture.width, right = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.At(x, y) != picture.At(0, 0)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  return right < left ? 0 : right - left + 1;
}

void ExpectSameRegion(const Region& a, const Region& b) {
  const double scale = std::max(a.x_max - a.x_min, a.y_max - a.y_min);
  EXPECT_NEAR(a.x_min, b.x_min, 1e-9 * scale);
  EXPECT_NEAR(a.y_min, b.y_min, 1e-9 * scale);
  EXPECT_NEAR(a.x_max, b.x_max, 1e-9 * scale);
  EXPECT_NEAR(a.y_max, b.y_max, 1e-9 * scale);
}

class ExplorerWindowTest : public ::testing::TestWithParam<Desktop> {
 protected:
  void SetUp() override {
    if (GetParam() == Desktop::kOpenbox) window_manager_.emplace(display_);
  }
  void TearDown() override {
    // The screen of a failed test, for a person to look at, where FERN_E2E_SHOTS names a folder.
    if (HasFailure() && std::getenv("FERN_E2E_SHOTS") != nullptr) {
      std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
      std::replace(name.begin(), name.end(), '/', '-');
      harness::Run({.command = {"import", "-window", "root",
                                std::string(std::getenv("FERN_E2E_SHOTS")) + "/" + name + ".png"},
                    .environment = {"DISPLAY=" + display_.Name()}});
    }
    if (explorer_) explorer_->Kill();
  }

  Display* X() const { return display_.X(); }
  bool Managed() const { return window_manager_.has_value(); }

  // Starts the explorer with `args` and waits for its window titled `title`.
  void Start(std::vector<std::string> args, const std::string& title) {
    args.insert(args.begin(), FERN_EXPLORER_PATH);
    explorer_.emplace(harness::Launch{
        .command = args,
        .environment = {"DISPLAY=" + display_.Name(), "HOME=" + folder_.Dir().string(),
                        "FERN_PALETTES=" + std::string(IFS_FIXTURES) + "/palettes.xml"}});
    window_ = FindWindow(title);
    ASSERT_NE(window_, 0u) << "no window \"" << title
                           << "\"; stderr: " << explorer_->StandardError();
    GiveFocus();
  }

  XID FindWindow(const std::string& title) {
    const auto found = Managed() ? FindManagedWindow(X(), title) : FindMappedWindow(X(), title);
    return found.value_or(0);
  }

  // Whether a window titled `title` is shown now; under a window manager, one it manages.
  bool Showing(const std::string& title) {
    return Managed() ? FindManagedWindow(X(), title, 0ms).has_value()
                     : FindShownWindow(X(), title).has_value();
  }
  std::string Title() { return StringProperty(X(), window_, "WM_NAME"); }

  void GiveFocus(XID window = 0) {
    if (window == 0) window = window_;
    Managed() ? Activate(X(), window) : x_harness::GiveFocus(X(), window);
  }

  void Xdotool(const std::vector<std::string>& arguments) {
    x_harness::Xdotool(display_.Name(), arguments);
  }
  void Key(const std::string& key) { Xdotool({"key", "--clearmodifiers", key}); }

  Picture Shown() { return Capture(X(), window_, {0, 0, kWidth, kHeight}); }
  // The picture's place on the screen.
  Rect OnScreen() {
    const Rect area = ClientArea(X(), window_);
    return {area.x, area.y, kWidth, kHeight};
  }

  // Until the drawing is over: no processor time spent, the picture still.
  void WaitUntilDrawn() {
    ASSERT_TRUE(WaitUntilSettled(X(), *explorer_, window_, {0, 0, kWidth, kHeight}, 60s))
        << "the drawing did not come to an end";
  }

  // Types `text` into the dialog titled `title`, which has the focus in its field, and presses
  // Return; returns once the dialog is gone.
  void AnswerDialog(const std::string& title, const std::string& text) {
    const XID dialog = FindWindow(title);
    ASSERT_NE(dialog, 0u) << "no dialog \"" << title << "\"";
    GiveFocus(dialog);
    Xdotool({"key", "--clearmodifiers", "Home", "shift+End", "BackSpace"});
    Xdotool({"type", "--delay", "2", text});
    Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return !Showing(title); })) << title << " stays";
  }

  // Saves the picture through Ctrl+S into the scratch folder; the PNG read back.
  PngFile Save(const std::string& name) {
    GiveFocus();
    Key("ctrl+s");
    const std::string path = folder_.Path(name);
    AnswerDialog("fern-explorer: save PNG", path);
    std::optional<PngFile> png;
    EXPECT_TRUE(WaitUntil([&] { return (png = ReadPng(path)).has_value(); })) << "nothing saved";
    return png.value_or(PngFile{});
  }

  // What fern-render writes for a picture's command line, as its bytes.
  std::string FernRenderBytes(const std::string& line, const std::string& name) {
    std::vector<std::string> words = ShellWords(line);
    EXPECT_FALSE(words.empty());
    words.erase(words.begin());
    // An --output already in the line (the copied command's) gives way to the test's.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      if (words[i] == "--output") words.erase(words.begin() + i, words.begin() + i + 2);
    }
    words.insert(words.begin(), {FERN_RENDER_PATH, "--output", folder_.Path(name)});
    const harness::Finished run = harness::Run({.command = words}, 120s);
    EXPECT_TRUE(run.Exited(0)) << run << ": " << run.err;
    return harness::ReadFile(folder_.Path(name));
  }

  // The screen's picture area against a PNG's pixels, one by one.
  void ExpectScreenShows(const PngFile& png) {
    const Picture screen = Shown();
    ASSERT_EQ(png.width, static_cast<std::uint32_t>(kWidth));
    ASSERT_EQ(png.height, static_cast<std::uint32_t>(kHeight));
    std::size_t different = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint8_t* p = &png.rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
        different += screen.At(x, y) != fern::RgbColor(p[0], p[1], p[2]);
      }
    }
    EXPECT_EQ(different, 0u) << "pixels of the screen differ from the saved picture's";
  }

  // The CLIPBOARD selection's text, as a program pasting it gets it.
  std::string Clipboard() {
    const Window own = XCreateSimpleWindow(X(), DefaultRootWindow(X()), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(X(), "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(X(), "UTF8_STRING", False);
    const Atom property = XInternAtom(X(), "FERN_TEST_PASTE", False);
    XSelectInput(X(), own, PropertyChangeMask);
    XConvertSelection(X(), clipboard, utf8, property, own, CurrentTime);
    XFlush(X());
    std::string text;
    WaitUntil([&] {
      XEvent event;
      while (XCheckTypedWindowEvent(X(), own, SelectionNotify, &event)) {
        if (event.xselection.property == None) return true;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(X(), own, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                           &count, &after, &data);
        if (data != nullptr) {
          text.assign(reinterpret_cast<const char*>(data), count);
          XFree(data);
        }
        return true;
      }
      return false;
    });
    XDestroyWindow(X(), own);
    return text;
  }

  // The command line of the picture shown, through Copy command (Ctrl+C) and the clipboard, once
  // it is another than the clipboard held before.
  std::string CopiedLine() {
    GiveFocus();
    const std::string before = Clipboard();
    Key("ctrl+c");
    std::string line;
    EXPECT_TRUE(WaitUntil([&] { return (line = Clipboard()) != before; })) << "nothing new copied";
    return line;
  }

  VirtualDisplay display_;
  std::optional<WindowManager> window_manager_;
  harness::ScratchFolder folder_{"explorer-e2e-"};
  std::optional<harness::Process> explorer_;
  XID window_ = 0;
};

TEST_P(ExplorerWindowTest, AnEntryFromTheCommandLineIsSavedAndCopiedExactlyAsFernRenderDrawsIt) {
  std::vector<std::string> args = {kClassic, "dragon", "--style", "density", "--seed", "5"};
  args.insert(args.end(), kSmall.begin(), kSmall.end());
  Start(args, "fern-explorer: dragon");
  WaitUntilDrawn();
  const PngFile png = Save("shown.png");
  const std::string comment = png.texts.at("Comment");
  const std::vector<std::string> words = ShellWords(comment);
  EXPECT_EQ(ValueOf(words, "--name"), "dragon");
  EXPECT_EQ(ValueOf(words, "--seed"), "5");
  EXPECT_EQ(ValueOf(words, "--points"), std::to_string(100 * kWidth * kHeight)) << "not the budget";
  EXPECT_EQ(FernRenderBytes(comment, "again.png"), harness::ReadFile(folder_.Path("shown.png")));
  ExpectScreenShows(png);

  // The fitted dragon reaches the margins of 2 % on one axis and stays within them on both.
  const Picture screen = Shown();
  int left = kWidth, right = -1, top = kHeight, bottom = -1;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (screen.At(x, y) == fern::RgbColor(0, 0, 0)) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  EXPECT_GE(left, 8 - 1);
  EXPECT_LE(right, kWidth - 8);
  EXPECT_GE(top, 6 - 1);
  EXPECT_LE(bottom, kHeight - 6);
  EXPECT_TRUE((left <= 9 && right >= kWidth - 10) || (top <= 7 && bottom >= kHeight - 8))
      << left << " " << right << " " << top << " " << bottom;

  // Ctrl+C: the same line, with a file to write, on the clipboard.
  GiveFocus();
  Key("ctrl+c");
  std::string copied;
  ASSERT_TRUE(WaitUntil([&] { return !(copied = Clipboard()).empty(); }));
  EXPECT_TRUE(copied.starts_with("fern-render --output dragon.png ")) << copied;
  EXPECT_EQ(FernRenderBytes(copied, "copied.png"), harness::ReadFile(folder_.Path("shown.png")));
}

TEST_P(ExplorerWindowTest, TwoNotchesOfTheWheelZoomAboutThePointer) {
  const Region start{-0.5, -0.5, 1.5, 1};  // the picture's proportions, 4:3
  std::vector<std::string> args = {kClassic,   "dragon", "--view", "-0.5,-0.5,1.5,1",
                                   "--points", "300000", "--seed", "9"};
  args.insert(args.end(), kSmall.begin(), kSmall.end());
  Start(args, "fern-explorer: dragon");
  WaitUntilDrawn();
  const int px = 100, py = 200;
  const Rect area = ClientArea(X(), window_);
  Xdotool({"mousemove", std::to_string(area.x + px), std::to_string(area.y + py)});
  Xdotool({"click", "4"});
  Xdotool({"click", "4"});
  WaitUntilDrawn();
  const PngFile png = Save("zoomed.png");
  const std::string comment = png.texts.at("Comment");
  const std::optional<Region> view = ViewOf(comment);
  ASSERT_TRUE(view) << comment;
  ExpectSameRegion(*view, ZoomedAbout(ZoomedAbout(start, px, py, 1.25), px, py, 1.25));
  EXPECT_EQ(FernRenderBytes(comment, "again.png"), harness::ReadFile(folder_.Path("zoomed.png")));
  ExpectScreenShows(png);
}

TEST_P(ExplorerWindowTest, KeysPanAndGoBackAndANewSizeKeepsTheCentreAndTheScale) {
  std::vector<std::string> args = {kClassic,      "swirl",    "--view",
                                   "-1,-1,1,0.5", "--points", "100000"};
  args.insert(args.end(), kSmall.begin(), kSmall.end());
  Start(args, "fern-explorer: swirl");
  WaitUntilDrawn();
  Key("Right");
  WaitUntilDrawn();
  std::optional<Region> view = ViewOf(CopiedLine());
  ASSERT_TRUE(view);
  ExpectSameRegion(*view, Region{-0.8, -1, 1.2, 0.5});  // a tenth of the width to the right
  Key("BackSpace");
  WaitUntilDrawn();
  view = ViewOf(CopiedLine());
  ASSERT_TRUE(view);
  ExpectSameRegion(*view, Region{-1, -1, 1, 0.5});
  // 100 pixels wider and 50 higher: the same middle, 200 pixels a unit still.
  using namespace explorer::layout;
  ResizeWindow(X(), window_, kWidth + 100 + kPanelWidth, kHeight + 50 + kStatusHeight);
  WaitUntilDrawn();
  const std::string line = CopiedLine();
  EXPECT_EQ(ValueOf(ShellWords(line), "--width"), "500");
  EXPECT_EQ(ValueOf(ShellWords(line), "--height"), "350");
  view = ViewOf(line);
  ASSERT_TRUE(view);
  ExpectSameRegion(*view, Region{-1.25, -1.125, 1.25, 0.625});
}

TEST_P(ExplorerWindowTest, AFileOpenedThroughTheChooserShowsItsEntriesToPickFrom) {
  Start({"--points", "200000", "--width", "400", "--height", "300"}, "fern-explorer: fern");
  WaitUntilDrawn();
  GiveFocus();
  Key("ctrl+o");
  AnswerDialog("fern-explorer: open a definition file", kClassic);
  WaitUntilDrawn();
  // The folder is remembered for the next chooser, in this session and the next.
  EXPECT_NE(harness::ReadFile(folder_.Path(".fltk/fernfractal.org/fern-explorer.prefs"))
                .find("folder:" + std::string(IFS_FIXTURES) + "\n"),
            std::string::npos);
  // The fourth line of the list: crystal.
  const Rect area = ClientArea(X(), window_);
  using namespace explorer::layout;
  Xdotool({"mousemove", std::to_string(area.x + kWidth + kMargin + 30),
           std::to_string(area.y + kEntriesY + 2 + 3 * kEntryLine + kEntryLine / 2), "click", "1"});
  ASSERT_TRUE(WaitUntil([&] { return Title() == "fern-explorer: crystal"; }))
      << "picking crystal from the list did not open it";
  WaitUntilDrawn();
  const PngFile png = Save("crystal.png");
  const std::vector<std::string> words = ShellWords(png.texts.at("Comment"));
  EXPECT_EQ(ValueOf(words, "--ifs"), kClassic);
  EXPECT_EQ(ValueOf(words, "--name"), "crystal");
  EXPECT_EQ(FernRenderBytes(png.texts.at("Comment"), "again.png"),
            harness::ReadFile(folder_.Path("crystal.png")));
  ExpectScreenShows(png);
}

TEST_P(ExplorerWindowTest, AChangeWhileADrawingRunsShowsTheNewViewsPicture) {
  // A budget of minutes: the drawing still runs when the view changes.
  std::vector<std::string> args = {kClassic,      "tree",     "--style",     "density", "--view",
                                   "-1,-0.5,1,1", "--points", "10000000000", "--seed",  "2"};
  args.insert(args.end(), kSmall.begin(), kSmall.end());
  Start(args, "fern-explorer: tree");
  Picture before = Shown();
  for (int change = 0; change < 3; ++change) before = WaitForChange(X(), OnScreen(), before, 10s);
  const double processor = harness::ProcessorSeconds(explorer_->Pid()).value();
  Key("plus");
  // A change of the screen alone may still be the old view's next round. The tree's crowns reach
  // x = +-0.2388 (the bounding box of its attractor): 95.5 pixels across in the old view, 119.4 in
  // the view 1.25 closer. As soon as the screen shows the new view, the drawing is stopped: what
  // is shown then is one of the first pictures after the change.
  EXPECT_LT(LitWidth(before), 107) << "the old view's picture is wider than worked out";
  ASSERT_TRUE(WaitUntil([&] { return LitWidth(Shown()) > 107; }, 20s))
      << "the new view's picture is not shown";
  Key("Escape");
  WaitUntilDrawn();
  EXPECT_GT(harness::ProcessorSeconds(explorer_->Pid()).value(), processor)
      << "the drawing was not running";
  const PngFile png = Save("changed.png");
  ASSERT_TRUE(png.texts.contains("Comment"));
  const std::string comment = png.texts.at("Comment");
  const std::optional<Region> view = ViewOf(comment);
  ASSERT_TRUE(view) << comment;
  ExpectSameRegion(*view, Region{-0.8, -0.35, 0.8, 0.85});  // 1.25 closer about the middle
  const std::string points = ValueOf(ShellWords(comment), "--points").value_or("");
  EXPECT_LT(std::stoull(points), 10'000'000'000ull) << "the drawing was not stopped";
  EXPECT_EQ(FernRenderBytes(comment, "again.png"), harness::ReadFile(folder_.Path("changed.png")));
  ExpectScreenShows(png);
}

TEST_P(ExplorerWindowTest, AMalformedFileIsToldInADialogAndThePictureStays) {
  std::vector<std::string> args = {kClassic, "koch", "--points", "200000"};
  args.insert(args.end(), kSmall.begin(), kSmall.end());
  Start(args, "fern-explorer: koch");
  WaitUntilDrawn();
  const Picture before = Shown();
  harness::WriteFile(folder_.Path("bad.ifs"), "good { 0.5 0 0 0.5 0 0 1 }\nbad { 0.5 x }\n");
  GiveFocus();
  Key("ctrl+o");
  AnswerDialog("fern-explorer: open a definition file", folder_.Path("bad.ifs"));
  const XID dialog = FindWindow("fern-explorer: problem");
  ASSERT_NE(dialog, 0u) << "no dialog tells the problem";
  EXPECT_TRUE(WaitUntil([&] {
    return explorer_->StandardError().find(folder_.Path("bad.ifs") + ":2:") != std::string::npos;
  })) << explorer_->StandardError();
  GiveFocus(dialog);
  Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return !Showing("fern-explorer: problem"); }));
  WaitUntilDrawn();
  EXPECT_EQ(Title(), "fern-explorer: koch") << "the file open before was left";
  EXPECT_TRUE(Shown() == before) << "the picture changed";
}

TEST_P(ExplorerWindowTest, ClosingTheWindowDuringADrawingEndsTheProgramWithStatusZero) {
  std::vector<std::string> args = {kClassic, "fern", "--points", "10000000000"};
  args.insert(args.end(), kSmall.begin(), kSmall.end());
  Start(args, "fern-explorer: fern");
  WaitForChange(X(), OnScreen(), Shown(), 10s);
  if (Managed()) {
    Activate(X(), window_);
    Key("alt+F4");
  } else {
    RequestClose(X(), window_);
  }
  const harness::ProcessStatus status = explorer_->WaitForExit(10s);
  EXPECT_TRUE(status.Exited(0)) << status << "; stderr: " << explorer_->StandardError();
}

INSTANTIATE_TEST_SUITE_P(Desktops, ExplorerWindowTest,
                         ::testing::Values(Desktop::kBareServer, Desktop::kOpenbox),
                         [](const auto& info) {
                           return std::string(info.param == Desktop::kOpenbox ? "Openbox"
                                                                              : "BareServer");
                         });

}  // namespace
