// The paint box's canvas on a real X server: points and fills land inside their control and
// nowhere else, whatever the coordinates, and follow the control when it moves or shrinks, when
// its colour changes, when another control shares the window's drawing context, and when the
// window goes away. What the screen shows is compared with the pixels worked out by hand.

// gtest before any X header: Xlib defines macros (None, Bool) that name things inside gtest.
// clang-format off
#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/x.H>
// clang-format on
#include <stdlib.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/controls.hpp"
#include "platform/forms.hpp"
#include "tests/x_harness/x_session.hpp"

namespace {

using namespace x_harness;

constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;
constexpr int kFormWidth = 200, kFormHeight = 160;

// Pixel (x, y) of the client area -> its colour, for every pixel not of the form's colour.
using Marks = std::map<std::pair<int, int>, fern::Color>;

class XCanvasTest : public ::testing::Test {
 protected:
  // One display for the whole process: the application opens its connection to it once.
  static VirtualDisplay& Screen() {
    static VirtualDisplay display(640, 480);
    static const bool initialized = [] {
      ::setenv("DISPLAY", display.Name().c_str(), 1);
      Application->Initialize();
      return true;
    }();
    (void)initialized;
    return display;
  }

  void SetUp() override {
    Screen();
    form_ = std::make_unique<TForm>(nullptr);
    form_->Left = 100;
    form_->Top = 50;
    form_->Width = kFormWidth;
    form_->Height = kFormHeight;
    form_->Caption =
        "XCanvasTest." + std::string(testing::UnitTest::GetInstance()->current_test_info()->name());
    box_ = NewPaintBox(*form_, 10, 20, 50, 40);
  }
  void TearDown() override {
    form_.reset();
    Pump();
  }

  static TPaintBox* NewPaintBox(TWinControl& parent, int left, int top, int width, int height) {
    auto* box = parent.InsertComponent(std::make_unique<TPaintBox>(&parent));
    box->Left = left;
    box->Top = top;
    box->Width = width;
    box->Height = height;
    box->SetParent(&parent);
    return box;
  }

  // Lets the program handle what the server sent (the first paint of the window, say).
  static void Pump() {
    for (int i = 0; i < 20; ++i) Fl::wait(0.01);
    XSync(fl_display, False);
  }

  // Shows the form and returns once the server shows it painted.
  void Show() {
    form_->Show();
    const auto window = FindMappedWindow(Screen().X(), form_->Caption);
    ASSERT_TRUE(window) << "the form's window was not mapped";
    window_ = *window;
    Pump();
  }

  // What the server shows once the program is back in its event loop, which is when what it
  // drew has all been sent.
  Marks Shown() {
    Fl::check();
    XSync(fl_display, False);
    const Picture picture = Capture(Screen().X(), window_, {0, 0, kFormWidth, kFormHeight});
    Marks marks;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        if (picture.At(x, y) != clBtnFace) marks[{x, y}] = picture.At(x, y);
      }
    }
    return marks;
  }

  std::unique_ptr<TForm> form_;
  TPaintBox* box_ = nullptr;
  XID window_ = 0;
};

TEST_F(XCanvasTest, PointsLandInsideTheControlAndNowhereElseWhateverTheCoordinates) {
  Show();
  TControlCanvas& canvas = box_->Canvas;
  // The corners inside; one step beyond each edge; and coordinates that would wrap around to
  // the inside if they were cut to the 16 bits of the X protocol.
  for (const auto& [x, y] : {std::pair{0, 0},
                             {49, 39},
                             {-1, 0},
                             {0, -1},
                             {50, 0},
                             {0, 40},
                             {65536, 0},
                             {0, 65536 + 5},
                             {-65536 + 3, 3},
                             {-2147483647 - 1, 0},
                             {2147483647, 2147483647}}) {
    canvas.SetPixel(x, y, kRed);
  }
  EXPECT_EQ(Shown(), (Marks{{{10, 20}, kRed}, {{59, 59}, kRed}}));
}

TEST_F(XCanvasTest, AFillCoversExactlyThePartOfTheControlItNames) {
  Show();
  box_->Canvas.Brush.Color = kBlue;
  box_->Canvas.FillRect(-1000, 35, 2147483647, 2147483647);  // the bottom five rows, clipped
  box_->Canvas.FillRect(3, 3, 3, 10);                        // empty: x2 == x1
  Marks expected;
  for (int y = 55; y < 60; ++y) {
    for (int x = 10; x < 60; ++x) expected[{x, y}] = kBlue;
  }
  EXPECT_EQ(Shown(), expected);
}

// Points are gathered before they are sent; a fill made after them still lands on top of
// them, and points made after the fill on top of it.
TEST_F(XCanvasTest, PointsAndFillsShowInTheOrderTheyWereMade) {
  Show();
  box_->Canvas.SetPixel(0, 0, kRed);
  box_->Canvas.SetPixel(5, 36, kRed);  // under the fill below
  box_->Canvas.Brush.Color = kBlue;
  box_->Canvas.FillRect(0, 35, 50, 40);
  box_->Canvas.SetPixel(6, 37, kRed);  // on the fill
  Marks expected{{{10, 20}, kRed}};
  for (int y = 55; y < 60; ++y) {
    for (int x = 10; x < 60; ++x) expected[{x, y}] = kBlue;
  }
  expected[{16, 57}] = kRed;
  EXPECT_EQ(Shown(), expected);
}

TEST_F(XCanvasTest, PointsFollowTheControlWhenItMovesOrShrinks) {
  Show();
  box_->Canvas.SetPixel(1, 1, kRed);
  box_->Left += 30;
  box_->Canvas.SetPixel(1, 1, kRed);
  box_->Width = 5;
  box_->Canvas.SetPixel(10, 1, kRed);  // beyond the new width
  box_->Canvas.SetPixel(4, 2, kRed);
  EXPECT_EQ(Shown(), (Marks{{{11, 21}, kRed}, {{41, 21}, kRed}, {{44, 22}, kRed}}));
}

TEST_F(XCanvasTest, ColoursAndClipsOfTwoControlsInTurnStayTheirOwn) {
  TPaintBox* other = NewPaintBox(*form_, 100, 20, 30, 30);
  Show();
  // Each box's point at (60, 5) lies inside the other box's rectangle for the first one only.
  for (int i = 0; i < 3; ++i) {
    box_->Canvas.SetPixel(i, 0, kRed);
    other->Canvas.SetPixel(i, 0, kBlue);
    box_->Canvas.SetPixel(i, 1, kBlue);
    other->Canvas.SetPixel(i, 1, kRed);
  }
  box_->Canvas.SetPixel(95, 5, kRed);     // would be (105, 25), inside the other box
  other->Canvas.SetPixel(-85, 5, kBlue);  // would be (15, 25), inside the first box
  Marks expected;
  for (int i = 0; i < 3; ++i) {
    expected[{10 + i, 20}] = kRed;
    expected[{100 + i, 20}] = kBlue;
    expected[{10 + i, 21}] = kBlue;
    expected[{100 + i, 21}] = kRed;
  }
  EXPECT_EQ(Shown(), expected);
}

TEST_F(XCanvasTest, AControlInsideAnotherFollowsItsParent) {
  auto* panel = form_->InsertComponent(std::make_unique<TWinControl>(form_.get()));
  panel->Left = 50;
  panel->Top = 60;
  panel->Width = 100;
  panel->Height = 80;
  panel->SetParent(form_.get());
  TPaintBox* inner = NewPaintBox(*panel, 5, 5, 20, 20);
  Show();
  inner->Canvas.SetPixel(0, 0, kRed);
  panel->Left += 40;
  inner->Canvas.SetPixel(0, 0, kRed);
  EXPECT_EQ(Shown(), (Marks{{{55, 65}, kRed}, {{95, 65}, kRed}}));
}

TEST_F(XCanvasTest, DrawingWithoutAWindowDrawsNothingAndDrawingAgainAfterShowingDoes) {
  box_->Canvas.SetPixel(0, 0, kRed);  // the form was never shown
  box_->Canvas.FillRect(0, 0, 10, 10);
  Show();
  EXPECT_EQ(Shown(), Marks{});
  form_->Close();
  Pump();
  box_->Canvas.SetPixel(0, 0, kRed);  // hidden: no window to draw on
  Show();                             // a new window
  box_->Canvas.SetPixel(2, 2, kRed);
  EXPECT_EQ(Shown(), (Marks{{{12, 22}, kRed}}));
}

}  // namespace
