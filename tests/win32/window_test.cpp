// The window of fern.exe under Wine, used as a person would: real pointer and keyboard events,
// and the pixels read back from the screen.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "fern/memory_canvas.hpp"
#include "fern/press.hpp"
#include "tests/win32/session.hpp"
#include "tests/x_harness/seed_of_picture.hpp"

namespace wine_test {
namespace {

constexpr fern::Color kBlack = fern::RgbColor(0, 0, 0);
constexpr fern::Color kFern = fern::RgbColor(0, 255, 150);
constexpr Rect kPaintBox{8, 8, 624, 592};  // in the client area
constexpr Rect kButton{288, 600, 75, 25};
constexpr int kEnlarged = 700;  // a client area that shows the paint box and the button whole

bool Inside(const Rect& r, int x, int y) {
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

Picture Crop(const Picture& picture, const Rect& r) {
  Picture part{r.width, r.height, {}};
  for (int y = r.y; y < r.y + r.height; ++y) {
    for (int x = r.x; x < r.x + r.width; ++x) part.pixels.push_back(picture.At(x, y));
  }
  return part;
}

int CountOf(const Picture& picture, fern::Color colour) {
  int count = 0;
  for (fern::Color p : picture.pixels) count += p == colour;
  return count;
}

class Window : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = std::make_unique<Session>(); }
  static void TearDownTestSuite() { session_.reset(); }

  void SetUp() override {
    program_ = session_->wine.Start(FERN_EXE);
    const auto found = FindMappedWindow(X(), "Form1", 60s);
    ASSERT_TRUE(found) << "no window Form1; stderr: " << program_->StandardError();
    window_ = *found;
    client_ = ClientArea(X(), window_);
    WaitForStill(X(), client_, 300ms, 10s);
  }
  void TearDown() override {
    if (program_ && program_->Running()) {
      program_->Kill();
      // The window of a killed program may linger until the server notices.
      for (int i = 0; i < 50 && FindShownWindow(X(), "Form1"); ++i)
        std::this_thread::sleep_for(100ms);
    }
  }

  ::Display* X() const { return session_->screen.X(); }
  std::string Display() const { return session_->Display(); }

  // The probe's answer. On a loaded machine Wine may show the window on X a little before a
  // program of its own can find it by its caption, so a failed look is tried again for a while.
  std::string AskWineUntilItAnswers() {
    for (int attempt = 1;; ++attempt) {
      try {
        return session_->wine.Run(WIN32_PROBE_EXE, {"window", "Form1"});
      } catch (const std::runtime_error&) {
        if (attempt == 20) throw;
        std::this_thread::sleep_for(500ms);
      }
    }
  }

  // The window system's own view of the window, from inside Wine.
  struct WindowsView {
    int left, top, client_width, client_height, origin_x, origin_y;
    unsigned long style;
  };
  WindowsView AskWindows() {
    std::istringstream in(AskWineUntilItAnswers());
    std::string word;
    WindowsView view{};
    int right = 0;
    int bottom = 0;
    in >> word >> view.left >> view.top >> right >> bottom >> word >> view.client_width >>
        view.client_height >> word >> view.origin_x >> view.origin_y >> word >> std::hex >>
        view.style;
    return view;
  }

  // Resizes the window as a window manager does when the user drags its border.
  void Enlarge() {
    Xdotool(Display(), {"windowsize", std::to_string(window_), std::to_string(kEnlarged),
                        std::to_string(kEnlarged)});
    for (int i = 0; i < 100; ++i) {
      const WindowsView view = AskWindows();
      if (view.client_width == kEnlarged && view.client_height == kEnlarged) break;
      std::this_thread::sleep_for(100ms);
    }
    client_.width = client_.height = kEnlarged;
    WaitForStill(X(), client_, 300ms, 10s);
  }

  void PointAt(int x, int y) {
    Xdotool(Display(), {"mousemove", std::to_string(client_.x + x), std::to_string(client_.y + y)});
  }
  // Keys go where the pointer is: a bare spot of the form, away from both controls.
  void Type(const std::vector<std::string>& keys) {
    PointAt(client_.width - 20, client_.height - 20);
    Keys(Display(), keys);
  }
  void ClickButton() {
    ClickAt(Display(), client_.x + kButton.x + kButton.width / 2,
            client_.y + kButton.y + kButton.height / 2);
  }
  Picture Client() { return WaitForStill(X(), client_, 500ms, 60s); }
  // What the client area shows once `act` has changed it and the change has come to rest.
  template <class Act>
  Picture ClientAfter(Act act) {
    const Picture before = Capture(X(), client_);
    act();
    WaitForChange(X(), client_, before, 60s);
    return Client();
  }

  // Presses the button and returns the picture with the seed that the press must have used.
  std::pair<Picture, std::optional<std::uint32_t>> PressAndMatch() {
    const std::uint32_t before = session_->wine.TickCount();
    Picture client = ClientAfter([this] { ClickButton(); });
    const std::uint32_t after = session_->wine.TickCount();
    Picture box = Crop(client, kPaintBox);
    return {client, SeedOfPicture(box, before, after)};
  }

  // Every pixel outside the paint box and the button still shows the form's colour.
  void ExpectOnlyPaintBoxDrawn(const Picture& client, fern::Color face) {
    int stray = 0;
    for (int y = 0; y < client.height; ++y) {
      for (int x = 0; x < client.width; ++x) {
        if (!Inside(kPaintBox, x, y) && !Inside(kButton, x, y)) stray += client.At(x, y) != face;
      }
    }
    EXPECT_EQ(stray, 0) << "pixels drawn outside the paint box";
  }

  static std::unique_ptr<Session> session_;
  std::unique_ptr<Process> program_;
  XID window_ = 0;
  Rect client_{};
};
std::unique_ptr<Session> Window::session_;

TEST_F(Window, MapsAtItsDesignedPlaceWithA320By240ClientAreaOfTheFormColour) {
  EXPECT_EQ(client_.width, 320);
  EXPECT_EQ(client_.height, 240);
  const WindowsView view = AskWindows();
  EXPECT_EQ(view.left, 1024);
  EXPECT_EQ(view.top, 17);
  EXPECT_EQ(view.client_width, 320);
  EXPECT_EQ(view.client_height, 240);
  EXPECT_EQ(view.origin_x, client_.x) << "X shows the client area elsewhere";
  EXPECT_EQ(view.origin_y, client_.y);
  constexpr unsigned long kOverlappedWindow = 0x00CF0000;  // caption, frame, menu, min/max boxes
  EXPECT_EQ(view.style & kOverlappedWindow, kOverlappedWindow);
  // Nothing is drawn yet and the button is out of sight: one colour all over.
  const Picture client = Client();
  EXPECT_EQ(CountOf(client, client.At(0, 0)), 320 * 240);
  EXPECT_NE(client.At(0, 0), kBlack);
}

TEST_F(Window, PressDrawsTheLinuxPictureOfItsTickCountAndASecondPressClearsTheFirst) {
  Enlarge();
  const fern::Color face = Client().At(0, 0);
  const auto [first, first_seed] = PressAndMatch();
  const Picture box = Crop(first, kPaintBox);
  EXPECT_EQ(CountOf(box, kBlack) + CountOf(box, kFern), kPaintBox.width * kPaintBox.height)
      << "colours other than black and the fern's in the paint box";
  int outside_bounds = 0;
  for (int y = 0; y < box.height; ++y) {
    for (int x = 0; x < box.width; ++x) {
      outside_bounds += box.At(x, y) == kFern && (x < 121 || x > 496 || y < 8 || y > 587);
    }
  }
  EXPECT_EQ(outside_bounds, 0);
  EXPECT_GT(CountOf(box, kFern), 20'000);
  ExpectOnlyPaintBoxDrawn(first, face);
  EXPECT_TRUE(first_seed) << "no seed of the press's time gives this picture on Linux";

  const auto [second, second_seed] = PressAndMatch();
  ASSERT_TRUE(second_seed) << "the second picture is not exactly one press's picture";
  EXPECT_NE(second_seed, first_seed);
  EXPECT_NE(Crop(second, kPaintBox).pixels, box.pixels);
  ExpectOnlyPaintBoxDrawn(second, face);
}

TEST_F(Window, SpaceAndEnterPressTheFocusedButton) {
  Enlarge();
  const fern::Color face = Client().At(0, 0);
  // The button is the only tab stop: Tab leaves the focus on it.
  const Picture spaced = ClientAfter([this] { Type({"Tab", "space"}); });
  EXPECT_GT(CountOf(Crop(spaced, kPaintBox), kFern), 20'000) << "Space pressed nothing";
  // Minimised and restored, the form is repainted in its colour.
  const Picture cleared = ClientAfter([this] { Type({"alt+space", "n", "alt+space", "r"}); });
  ASSERT_EQ(CountOf(Crop(cleared, kPaintBox), face), kPaintBox.width * kPaintBox.height);
  const Picture entered = ClientAfter([this] { Type({"Return"}); });
  EXPECT_GT(CountOf(Crop(entered, kPaintBox), kFern), 20'000) << "Enter pressed nothing";
}

TEST_F(Window, HidingAndShowingTheWindowErasesTheFern) {
  Enlarge();
  const fern::Color face = Client().At(0, 0);
  const Picture drawn = ClientAfter([this] { ClickButton(); });
  ASSERT_GT(CountOf(Crop(drawn, kPaintBox), kFern), 20'000);
  const Picture client = ClientAfter([this] {
    Type({"alt+space", "n"});  // minimise from the window menu
    Type({"alt+space", "r"});  // and restore
  });
  EXPECT_EQ(CountOf(Crop(client, kPaintBox), face), kPaintBox.width * kPaintBox.height)
      << "something of the fern survived the repaint";
  ExpectOnlyPaintBoxDrawn(client, face);
}

TEST_F(Window, ClosingEndsTheProgramWithStatusZero) {
  Type({"alt+F4"});
  const auto status = program_->WaitForExit(30s);
  EXPECT_TRUE(status.Exited(0)) << status;
  EXPECT_FALSE(FindShownWindow(X(), "Form1"));
}

}  // namespace
}  // namespace wine_test
