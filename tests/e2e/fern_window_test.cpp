// The program as a person uses it, on an X server of the test's own, once bare and once under a
// real window manager: the window where and as designed, a press of the button drawing the exact
// fern, repaints erasing it, keyboard presses, the window's icon, closing, and start-ups that fail
// before any window appears.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/tick_count.hpp"
#include "fern/memory_canvas.hpp"
#include "fern/press.hpp"
#include "platform/icon_group.hpp"
#include "tests/x_harness/seed_of_picture.hpp"
#include "tests/x_harness/window_manager.hpp"
#include "tests/x_harness/x_session.hpp"

namespace {

using namespace x_harness;

constexpr fern::Color kFormColor = fern::RgbColor(240, 240, 240);
constexpr Rect kPaintBox{8, 8, 624, 592};
// The middle of the button at (288, 600), 75 x 25, in client coordinates.
constexpr int kButtonX = 288 + 37;
constexpr int kButtonY = 600 + 12;

std::string Text(Display* x, XID window, const char* property) {
  return StringProperty(x, window, property);
}

std::size_t CountOf(const Picture& picture, fern::Color color) {
  return static_cast<std::size_t>(std::count(picture.pixels.begin(), picture.pixels.end(), color));
}

// The screen the program meets: a bare X server, or one where a window manager frames, places,
// minimises and closes the windows.
enum class Desktop { kBareServer, kOpenbox };

class FernWindowTest : public ::testing::TestWithParam<Desktop> {
 protected:
  void SetUp() override {
    if (GetParam() == Desktop::kOpenbox) window_manager_.emplace(display_);
    fern_.emplace(harness::Launch{.command = {FERN_EXECUTABLE},
                                  .environment = {"DISPLAY=" + display_.Name()}});
    const auto found = Managed() ? FindManagedWindow(X(), "Form1") : FindMappedWindow(X(), "Form1");
    ASSERT_TRUE(found) << "no window \"Form1\" was mapped; stderr: " << fern_->StandardError();
    window_ = *found;
  }

  Display* X() const { return display_.X(); }
  bool Managed() const { return window_manager_.has_value(); }

  // The window as a whole on the screen: the frame under a window manager, else the client area.
  std::optional<Rect> OuterArea() {
    const Rect area = ClientArea(X(), window_);
    if (!Managed()) return area;
    const std::optional<FrameExtents> frame = FrameExtentsOf(X(), window_);
    if (!frame) return std::nullopt;
    return Rect{area.x - frame->left, area.y - frame->top, area.width + frame->left + frame->right,
                area.height + frame->top + frame->bottom};
  }

  // What a person does with the window's controls, or what the window manager does for them.
  void Minimise() { Managed() ? Iconify(X(), window_) : x_harness::Minimise(X(), window_); }
  void Restore() { Managed() ? Activate(X(), window_) : x_harness::Restore(X(), window_); }
  void GiveFocus() { Managed() ? Activate(X(), window_) : x_harness::GiveFocus(X(), window_); }
  void Close() {
    if (!Managed()) return RequestClose(X(), window_);
    // Alt+F4 on the focused window: the window manager asks it to close (WM_DELETE_WINDOW).
    Activate(X(), window_);
    Xdotool({"key", "alt+F4"});
  }

  // Large enough for the whole paint box and the button. Returns once the program has painted
  // what the enlargement uncovered, so that this repaint cannot erase a later drawing.
  void Enlarge() {
    ResizeWindow(X(), window_, 640, 640);
    ASSERT_TRUE(WaitUntil([&] { return ShowsOnlyTheFormColour(PaintBox()); }));
    // The server shows the form's colour before the program has repainted; its repaint must be
    // over too.
    ASSERT_TRUE(WaitUntilSettled(X(), *fern_, window_, kPaintBox));
  }

  static bool ShowsOnlyTheFormColour(const Picture& p) {
    return CountOf(p, kFormColor) == p.pixels.size();
  }

  void Xdotool(const std::vector<std::string>& arguments) {
    x_harness::Xdotool(display_.Name(), arguments);
  }

  void ClickAt(int client_x, int client_y) {
    const Rect area = ClientArea(X(), window_);
    Xdotool({"mousemove", std::to_string(area.x + client_x), std::to_string(area.y + client_y),
             "click", "1"});
  }

  Picture PaintBox() { return Capture(X(), window_, kPaintBox); }

  // Does what presses the button and returns the picture it drew once the drawing is over,
  // with the seed it was drawn from.
  std::pair<Picture, std::optional<std::uint32_t>> Press(const std::function<void()>& press) {
    const Picture before = PaintBox();
    const std::uint32_t first = base::MillisecondTickCount();
    press();
    EXPECT_TRUE(WaitUntil([&] { return !(PaintBox() == before); })) << "the press drew nothing";
    EXPECT_TRUE(WaitUntilSettled(X(), *fern_, window_, kPaintBox));
    const std::uint32_t last = base::MillisecondTickCount();
    Picture shown = PaintBox();
    return {shown, SeedOfPicture(shown, first, last)};
  }

  void ClickButton() { ClickAt(kButtonX, kButtonY); }

  VirtualDisplay display_;
  std::optional<WindowManager> window_manager_;
  std::optional<harness::Process> fern_;
  XID window_ = 0;
};

TEST_P(FernWindowTest, MapsAtItsDesignedPlaceAndSizeWithItsCaptionAndDesktopId) {
  // Left and Top place the window as a whole, frame and title bar included.
  std::optional<Rect> outer;
  WaitUntil([&] { return (outer = OuterArea()) && outer->x == 1024 && outer->y == 17; }, 2s);
  ASSERT_TRUE(outer) << "the window manager gave the window no frame extents";
  EXPECT_EQ(outer->x, 1024);
  EXPECT_EQ(outer->y, 17);
  const Rect area = ClientArea(X(), window_);
  if (Managed()) {
    EXPECT_GT(area.y, outer->y) << "no title bar above the client area";
  }
  EXPECT_EQ(area.width, 320);
  EXPECT_EQ(area.height, 240);
  EXPECT_EQ(Text(X(), window_, "WM_NAME"), "Form1");
  EXPECT_EQ(WindowClass(X(), window_),
            std::make_pair(std::string(FERN_APP_ID), std::string(FERN_APP_ID)));
  // The paint box paints nothing and the button lies below the view: only the form's colour.
  const Picture view = Capture(X(), window_, {0, 0, 320, 240});
  EXPECT_EQ(CountOf(view, kFormColor), view.pixels.size());
}

TEST_P(FernWindowTest, AClickOnTheButtonDrawsTheExactFernOfTheTickCountInsideThePaintBox) {
  Enlarge();
  const auto [picture, seed] = Press([&] { ClickButton(); });
  ASSERT_TRUE(seed) << "the picture is no press's drawing for any tick count of the click";

  std::set<std::pair<int, int>> fern_pixels;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const fern::Color c = picture.At(x, y);
      ASSERT_TRUE(c == fern::kBackgroundColor || c == fern::kFernColor) << x << "," << y;
      if (c == fern::kFernColor) fern_pixels.insert({x, y});
    }
  }
  const auto [min_x, max_x] = std::minmax_element(
      fern_pixels.begin(), fern_pixels.end(), [](auto& a, auto& b) { return a.first < b.first; });
  const auto [min_y, max_y] = std::minmax_element(
      fern_pixels.begin(), fern_pixels.end(), [](auto& a, auto& b) { return a.second < b.second; });
  EXPECT_GE(min_x->first, 121);
  EXPECT_LE(max_x->first, 496);
  EXPECT_GE(min_y->second, 8);
  EXPECT_LE(max_y->second, 587);
  EXPECT_GT(fern_pixels.size(), 52'000u);
  EXPECT_LT(fern_pixels.size(), 60'000u);

  // Nothing outside the paint box: the margins left and right of it and above it keep the
  // form's colour.
  for (const Rect margin : {Rect{0, 0, 640, 8}, Rect{0, 8, 8, 592}, Rect{632, 8, 8, 592}}) {
    const Picture strip = Capture(X(), window_, margin);
    EXPECT_EQ(CountOf(strip, kFormColor), strip.pixels.size());
  }
}

TEST_P(FernWindowTest, ASecondPressClearsTheFirstAndDrawsFromANewSeed) {
  Enlarge();
  const auto first = Press([&] { ClickButton(); });
  ASSERT_TRUE(first.second);
  const auto second = Press([&] { ClickButton(); });
  ASSERT_TRUE(second.second) << "the second picture is not one clean drawing";
  EXPECT_NE(*first.second, *second.second);
}

TEST_P(FernWindowTest, MinimisingAndRestoringTheWindowErasesTheFern) {
  Enlarge();
  ASSERT_TRUE(Press([&] { ClickButton(); }).second);
  Minimise();
  Restore();
  ASSERT_TRUE(WaitUntil([&] { return ShowsOnlyTheFormColour(PaintBox()); }))
      << "the paint box does not show the form's colour again";
  EXPECT_EQ(CountOf(PaintBox(), fern::kFernColor), 0u);
}

TEST_P(FernWindowTest, ClicksBesideTheButtonDrawNothing) {
  Enlarge();
  const double processor = harness::ProcessorSeconds(fern_->Pid()).value();
  // Just left of the button, just below it, and on the paint box itself.
  ClickAt(286, kButtonY);
  ClickAt(kButtonX, 626);
  ClickAt(300, 300);
  ASSERT_TRUE(WaitUntilSettled(X(), *fern_, window_, kPaintBox));
  EXPECT_TRUE(ShowsOnlyTheFormColour(PaintBox()));
  // A drawing would have cost far more than a few ticks.
  EXPECT_LT(harness::ProcessorSeconds(fern_->Pid()).value() - processor, 0.05);
}

TEST_P(FernWindowTest, SpaceAndEnterPressTheFocusedButton) {
  Enlarge();
  GiveFocus();
  for (const char* key : {"space", "Return", "KP_Enter"}) {
    const auto [picture, seed] = Press([&] { Xdotool({"key", key}); });
    EXPECT_TRUE(seed) << key << " did not draw one clean fern";
  }
}

TEST_P(FernWindowTest, AClickOnTheButtonBeforeEnlargingReachesNothing) {
  // At 320 x 240 the button lies outside the window: the place where it would be on the screen
  // is not part of the window, so a click there goes elsewhere and the window stays as it was.
  ClickAt(kButtonX, kButtonY);
  Enlarge();
  ASSERT_TRUE(WaitUntilSettled(X(), *fern_, window_, kPaintBox));
  EXPECT_EQ(CountOf(PaintBox(), fern::kBackgroundColor), 0u);
}

TEST_P(FernWindowTest, TheWindowIconCarriesTheSixImagesOfTheApplicationIcon) {
  std::ifstream file(FERN_ICON_FILE, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
  const std::vector<TIconImage> images = DecodeIconGroup(bytes);
  std::vector<std::uint32_t> expected;
  for (const TIconImage& image : images) {
    expected.push_back(static_cast<std::uint32_t>(image.width));
    expected.push_back(static_cast<std::uint32_t>(image.height));
    expected.insert(expected.end(), image.pixels.begin(), image.pixels.end());
  }
  const std::vector<std::uint32_t> icon = CardinalProperty(X(), window_, "_NET_WM_ICON");
  EXPECT_TRUE(icon == expected)
      << "the window's icon is not the application's icon, pixel for pixel";

  std::vector<std::uint32_t> sizes;
  for (std::size_t at = 0; at + 2 <= icon.size();) {
    const std::uint32_t width = icon[at], height = icon[at + 1];
    ASSERT_EQ(width, height);
    sizes.push_back(width);
    at += 2 + std::size_t{width} * height;
    ASSERT_LE(at, icon.size()) << "image of " << width << " cut short";
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<std::uint32_t>{16, 32, 48, 64, 128, 256}));
}

TEST_P(FernWindowTest, ACloseRequestEndsTheProgramWithStatusZero) {
  Close();
  const harness::ProcessStatus status = fern_->WaitForExit();
  EXPECT_TRUE(status.Exited(0)) << status;
  EXPECT_EQ(fern_->StandardError(), "");
}

INSTANTIATE_TEST_SUITE_P(Desktops, FernWindowTest,
                         ::testing::Values(Desktop::kBareServer, Desktop::kOpenbox),
                         [](const auto& info) {
                           return std::string(info.param == Desktop::kOpenbox ? "Openbox"
                                                                              : "BareServer");
                         });

struct StartupFailure {
  const char* program;
  const char* message;
};

class StartupFailureTest : public ::testing::TestWithParam<StartupFailure> {};

TEST_P(StartupFailureTest, FailsWithOneSentenceAndNoWindow) {
  VirtualDisplay display;
  MapWatch watch(display.X());
  harness::Process program(
      {.command = {GetParam().program}, .environment = {"DISPLAY=" + display.Name()}});
  const harness::ProcessStatus status = program.WaitForExit();
  ASSERT_FALSE(status.Running());
  EXPECT_FALSE(status.Exited(0)) << status;
  const std::string error = program.StandardError();
  EXPECT_EQ(error.rfind("fern: ", 0), 0u) << error;
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  EXPECT_FALSE(watch.AnyWindowMapped()) << "a window appeared";
}

INSTANTIATE_TEST_SUITE_P(
    Resources, StartupFailureTest,
    ::testing::Values(StartupFailure{FERN_NO_FORM_EXECUTABLE,
                                     "Form resource \"TFORM1\" of class TForm1 not found."},
                      StartupFailure{FERN_TRUNCATED_FORM_EXECUTABLE, "Error reading "}),
    [](const auto& info) {
      return std::string(info.index == 0 ? "MissingForm" : "TruncatedForm");
    });

TEST(StartupWithoutDisplayTest, SaysSoAndFails) {
  // No DISPLAY at all, and one naming a server that is not there.
  for (const std::string variable : {"DISPLAY", "DISPLAY=:1999"}) {
    harness::Process program({.command = {FERN_EXECUTABLE}, .environment = {variable}});
    const harness::ProcessStatus status = program.WaitForExit();
    ASSERT_FALSE(status.Running());
    EXPECT_FALSE(status.Exited(0)) << status;
    const std::string error = program.StandardError();
    EXPECT_EQ(error.rfind("fern: cannot open display", 0), 0u) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  }
  // A display name is repeated with its control characters escaped, C1 in either form included.
  harness::Process hostile({.command = {FERN_EXECUTABLE},
                            .environment = {"DISPLAY=\x1b]0;x\x07:\xc2\x9b\x9b"
                                            "9"}});
  ASSERT_FALSE(hostile.WaitForExit().Running());
  EXPECT_EQ(hostile.StandardError(),
            "fern: cannot open display \"\\x1B]0;x\\x07:\\xC2\\x9B\\x9B9\".\n");
}

}  // namespace
