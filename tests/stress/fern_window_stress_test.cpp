// The window program under load and faults, on an X server of the test's own: a hundred presses
// in a row, a close request and the server's death in the middle of a drawing, and the window
// shrunk, maximised, minimised and restored around presses.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/tick_count.hpp"
#include "fern/memory_canvas.hpp"
#include "fern/press.hpp"
#include "tests/x_harness/seed_of_picture.hpp"
#include "tests/x_harness/x_session.hpp"
#include "x_proxy.hpp"

namespace fern_stress {
namespace {

using namespace x_harness;

constexpr fern::Color kFormColor = fern::RgbColor(240, 240, 240);
constexpr Rect kPaintBox{8, 8, 624, 592};
constexpr int kButtonX = 288 + 37;  // the middle of the button, in client coordinates
constexpr int kButtonY = 600 + 12;
constexpr std::uint64_t kMiB = 1024 * 1024;
// Each point is at least four bytes on the wire.
constexpr std::uint64_t kLeastBytesOfADrawing = 400'000 * 4;

std::size_t CountOf(const Picture& picture, fern::Color color) {
  return static_cast<std::size_t>(std::count(picture.pixels.begin(), picture.pixels.end(), color));
}

class FernWindowStress : public ::testing::Test {
 protected:
  void SetUp() override {
    proxy_.emplace(display_.Name());
    fern_.emplace(harness::Launch{
        .command = {FERN_EXECUTABLE},
        .environment = {"DISPLAY=" + proxy_->Name(), harness::WithoutFakeStacks()}});
    const auto found = FindMappedWindow(X(), "Form1");
    ASSERT_TRUE(found) << "no window \"Form1\"; stderr: " << fern_->StandardError();
    window_ = *found;
  }

  Display* X() const { return display_.X(); }

  void Xdotool(const std::vector<std::string>& arguments) {
    x_harness::Xdotool(display_.Name(), arguments);
  }

  // `clicks` clicks on the button, as fast as a person can.
  void ClickButton(int clicks = 1) {
    const Rect area = ClientArea(X(), window_);
    Xdotool({"mousemove", std::to_string(area.x + kButtonX), std::to_string(area.y + kButtonY),
             "click", "--repeat", std::to_string(clicks), "--delay", "15", "1"});
  }

  // Resizes and waits until the program has repainted what that uncovered. The server shows the
  // form's colour at once; the program's own repaint comes a moment later and would erase a
  // drawing begun in between, so the program must be idle as well.
  void ResizeTo(int width, int height) {
    ResizeWindow(X(), window_, width, height);
    ASSERT_TRUE(WaitUntil([&] {
      const Rect area = ClientArea(X(), window_);
      if (area.width != width || area.height != height) return false;
      const Picture view = Capture(X(), window_, Visible());
      return CountOf(view, kFormColor) == view.pixels.size();
    })) << "not repainted at "
        << width << " x " << height;
    ASSERT_TRUE(Settled());
  }

  // The part of the paint box inside the client area, in window coordinates.
  Rect Visible() {
    const Rect area = ClientArea(X(), window_);
    const int right = std::min(kPaintBox.x + kPaintBox.width, area.width);
    const int bottom = std::min(kPaintBox.y + kPaintBox.height, area.height);
    return {kPaintBox.x, kPaintBox.y, std::max(right - kPaintBox.x, 0),
            std::max(bottom - kPaintBox.y, 0)};
  }

  // The program idle and the paint box, or the window's corner when none of it is in view,
  // unchanging.
  bool Settled() {
    Rect watched = Visible();
    if (watched.width == 0 || watched.height == 0) watched = {0, 0, 1, 1};
    return WaitUntilSettled(X(), *fern_, window_, watched);
  }

  // After a repaint, the paint box in view shows only the form's colour; a press fills it black
  // first. Waits for that, then for the drawing to end.
  bool DrawnOverTheFormColour() {
    return WaitUntil([&] { return CountOf(Capture(X(), window_, Visible()), kFormColor) == 0; }) &&
           Settled();
  }

  // The seed whose drawing the visible part of the paint box shows, among the tick counts from
  // `first` to now.
  std::optional<std::uint32_t> ShownSeed(std::uint32_t first) {
    const Rect visible = Visible();
    const Rect in_paint_box{0, 0, visible.width, visible.height};
    return SeedOfPicture(Capture(X(), window_, visible), in_paint_box, kPaintBox.width,
                         kPaintBox.height, first, base::MillisecondTickCount());
  }

  VirtualDisplay display_;
  std::optional<XProxy> proxy_;
  std::optional<harness::Process> fern_;
  XID window_ = 0;
};

TEST_F(FernWindowStress, AHundredPressesAreAllHandledAndMemoryStaysPut) {
  ResizeTo(640, 640);
  // Ten presses one after the other tell what one drawing sends.
  std::vector<std::uint64_t> sizes;
  for (int press = 1; press <= 10; ++press) {
    const std::uint64_t before = proxy_->RequestBytes();
    ClickButton();
    ASSERT_TRUE(WaitUntil([&] { return proxy_->RequestBytes() >= before + kLeastBytesOfADrawing; }))
        << "press " << press << " was not handled";
    ASSERT_TRUE(Settled());
    sizes.push_back(proxy_->RequestBytes() - before);
  }
  const auto [smallest_at, largest_at] = std::minmax_element(sizes.begin(), sizes.end());
  const std::uint64_t smallest = *smallest_at, largest = *largest_at;
  // Beside the points' 1.6 MB, a press sends a few hundred bytes for redrawing the button, fewer
  // when presses queue up and the button is redrawn once for several. With that slack, n presses
  // send more than n - 1 drawings and less than n + 1 even at n = 90.
  ASSERT_LT(largest - smallest, 4096u) << "drawings differ in size";
  const std::uint64_t kSlack = 4096;
  const std::uint64_t resident_after_10 = harness::ResidentBytes(fern_->Pid()).value_or(0);
  ASSERT_GT(resident_after_10, 0u);

  // Ninety more in threes, 15 ms apart. A drawing takes little more than that, so every other
  // group is sent while the proxy holds the program's requests back: the group's first drawing
  // fills the link within a few milliseconds and cannot end before they are let go, so the two
  // later clicks come while it runs.
  const std::uint64_t start = proxy_->RequestBytes();
  int presses = 0;
  std::uint32_t last_group_tick = 0;
  while (presses < 90) {
    last_group_tick = base::MillisecondTickCount();
    const bool held = presses % 6 == 0;
    proxy_->HoldRequests(held);
    ClickButton(3);
    if (held) std::this_thread::sleep_for(100ms);
    proxy_->HoldRequests(false);
    presses += 3;
    const std::uint64_t least = static_cast<std::uint64_t>(presses) * (smallest - kSlack);
    ASSERT_TRUE(WaitUntil([&] { return proxy_->RequestBytes() - start >= least; }, 30s))
        << "after " << presses << " of the ninety presses, only "
        << (proxy_->RequestBytes() - start) / largest << " drawings";
    ASSERT_TRUE(Settled());
  }
  const std::uint64_t sent = proxy_->RequestBytes() - start;
  EXPECT_GE(sent, 90 * (smallest - kSlack)) << "a press was lost";
  EXPECT_LE(sent, 90 * (largest + kSlack)) << "a press drew more than once";
  EXPECT_TRUE(ShownSeed(last_group_tick)) << "the last picture is not one exact drawing";

  const std::uint64_t resident_after_100 = harness::ResidentBytes(fern_->Pid()).value_or(0);
  EXPECT_LE(resident_after_100, resident_after_10 + kMiB)
      << "after 10 presses " << resident_after_10 << " bytes, after 100 " << resident_after_100;
  EXPECT_TRUE(fern_->Running());
}

TEST_F(FernWindowStress, ACloseRequestDuringADrawingLetsItFinishThenExitsWithZero) {
  ResizeTo(640, 640);
  std::uint64_t before = proxy_->RequestBytes();
  ClickButton();
  ASSERT_TRUE(WaitUntil([&] { return proxy_->RequestBytes() >= before + kLeastBytesOfADrawing; }));
  ASSERT_TRUE(Settled());
  const std::uint64_t drawing = proxy_->RequestBytes() - before;

  // Three presses and then the request, while the program's requests are held back in the
  // link: the first drawing cannot end until they are let go, so the request comes during it,
  // and all three drawings must be finished, in the order the clicks came, before it is handled.
  before = proxy_->RequestBytes();
  proxy_->HoldRequests(true);
  ClickButton(3);
  RequestClose(X(), window_);
  std::this_thread::sleep_for(300ms);
  const std::uint64_t at_request = proxy_->RequestBytes() - before;
  proxy_->HoldRequests(false);
  ASSERT_LT(at_request, drawing) << "a drawing was over before the request; no test";
  const harness::ProcessStatus status = fern_->WaitForExit(20s);
  EXPECT_TRUE(status.Exited(0)) << status;
  EXPECT_EQ(fern_->StandardError(), "");
  // The proxy may still be passing on what the program wrote just before it ended.
  ASSERT_TRUE(WaitUntil([&] { return proxy_->OpenLinks() == 0; }, 20s));
  const std::uint64_t sent = proxy_->RequestBytes() - before;
  EXPECT_GE(sent + 3 * 4096, 3 * drawing)
      << "the drawings stopped at " << sent << " of " << 3 * drawing << " bytes";
}

TEST_F(FernWindowStress, TheServerDyingDuringADrawingEndsTheProgramWithOneSentence) {
  ResizeTo(640, 640);
  // The program's requests held back in the link, so that the server dies during a drawing.
  const std::uint64_t before = proxy_->RequestBytes();
  proxy_->HoldRequests(true);
  ClickButton(3);
  std::this_thread::sleep_for(100ms);
  const std::uint64_t at_death = proxy_->RequestBytes() - before;
  display_.KillServer();
  proxy_->HoldRequests(false);
  ASSERT_LT(at_death, kLeastBytesOfADrawing) << "a drawing was over; no test";
  const auto died = Clock::now();
  const harness::ProcessStatus status = fern_->WaitForExit(5s);
  ASSERT_FALSE(status.Running()) << "still running, "
                                 << harness::ProcessorSeconds(fern_->Pid()).value_or(0)
                                 << " s of processor time, after the server died";
  EXPECT_LT(Clock::now() - died, 5s);
  EXPECT_TRUE(status.Exited() && !status.Exited(0)) << status;
  const std::string error = fern_->StandardError();
  EXPECT_EQ(error.rfind("fern: ", 0), 0u) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

TEST_F(FernWindowStress, ShrunkMaximisedMinimisedAndRestoredAroundPressesThePictureStaysExact) {
  ResizeTo(640, 640);
  std::uint32_t first = base::MillisecondTickCount();
  ClickButton();
  ASSERT_TRUE(DrawnOverTheFormColour());
  ASSERT_TRUE(ShownSeed(first));

  // Down to one pixel, and a press there by keyboard: the button has the focus.
  ResizeWindow(X(), window_, 1, 1);
  GiveFocus(X(), window_);
  Xdotool({"key", "space"});
  ASSERT_TRUE(Settled());
  ASSERT_TRUE(fern_->Running());

  // Part of the paint box in view: what shows is exactly that part of a drawing.
  ResizeTo(400, 300);
  first = base::MillisecondTickCount();
  GiveFocus(X(), window_);
  Xdotool({"key", "space"});
  ASSERT_TRUE(DrawnOverTheFormColour());
  EXPECT_TRUE(ShownSeed(first)) << "the part in view is not one exact drawing";

  // Maximised: without a window manager, the whole screen.
  Xdotool({"windowmove", std::to_string(window_), "0", "0"});
  ResizeTo(1920, 1080);
  first = base::MillisecondTickCount();
  ClickButton();
  ASSERT_TRUE(DrawnOverTheFormColour());
  EXPECT_TRUE(ShownSeed(first)) << "maximised";

  // Minimised in the middle of a drawing, restored, and pressed again.
  const std::uint64_t before = proxy_->RequestBytes();
  ClickButton();
  ASSERT_TRUE(WaitUntil([&] { return proxy_->RequestBytes() > before + 16384; }));
  Minimise(X(), window_);
  ASSERT_TRUE(Settled());
  Restore(X(), window_);
  ASSERT_TRUE(WaitUntil([&] {
    const Picture view = Capture(X(), window_, Visible());
    return CountOf(view, kFormColor) == view.pixels.size();
  })) << "restoring did not repaint the paint box";
  first = base::MillisecondTickCount();
  ClickButton();
  ASSERT_TRUE(DrawnOverTheFormColour());
  EXPECT_TRUE(ShownSeed(first)) << "after minimising and restoring";
  EXPECT_TRUE(fern_->Running());
}

}  // namespace
}  // namespace fern_stress
