// The rules of navigation against what they promise, worked out apart from them: the point under
// the pointer stays put, a drag carries the picture with the pointer, the press's picture is the
// region its pixels cover, and every region keeps the picture's proportions.

#include "explorer/view_rules.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "fern/drawing_geometry.hpp"
#include "ifs/sample_grid.hpp"

namespace explorer {
namespace {

constexpr PixelSize kSize{400, 300};
constexpr ifs::Region kRegion{-2, -1, 2, 2};  // 4 x 3, the picture's proportions

double Relative(double a, double b) {
  return std::fabs(a - b) / std::max({std::fabs(a), std::fabs(b), 1.0});
}

void ExpectNear(const ifs::Region& a, const ifs::Region& b, double tolerance = 1e-14) {
  EXPECT_LT(Relative(a.x_min, b.x_min), tolerance) << a.x_min << " " << b.x_min;
  EXPECT_LT(Relative(a.y_min, b.y_min), tolerance) << a.y_min << " " << b.y_min;
  EXPECT_LT(Relative(a.x_max, b.x_max), tolerance) << a.x_max << " " << b.x_max;
  EXPECT_LT(Relative(a.y_max, b.y_max), tolerance) << a.y_max << " " << b.y_max;
}

double Aspect(const ifs::Region& r) {
  return (r.x_max - r.x_min) / (r.y_max - r.y_min);
}

TEST(ViewRules, ARegionOfThePicturesProportionsIsShownAsItIsAndAnotherIsWidened) {
  render::Plan plan;
  plan.width = kSize.width;
  plan.height = kSize.height;
  plan.view = kRegion;
  ExpectNear(ShownRegion(plan), kRegion);
  // A square region on a wider picture: the same height, wider about the same middle.
  plan.view = ifs::Region{0, 0, 3, 3};
  ExpectNear(ShownRegion(plan), ifs::Region{-0.5, 0, 3.5, 3});
  plan.supersample = 3;  // the samples change nothing of the region
  ExpectNear(ShownRegion(plan), ifs::Region{-0.5, 0, 3.5, 3});
}

TEST(ViewRules, ThePressesPictureIsTheRegionItsPixelsCover) {
  // Points across the fern's plane: the pixel the press rounds each to is the pixel a view of
  // the shown region puts it in, but for points within a hair of a pixel's edge.
  render::Plan plan;
  plan.width = 624;
  plan.height = 592;
  const ifs::Region shown = ShownRegion(plan);
  const ifs::View view = ifs::View::Showing(shown, ifs::SampleGrid(plan.width, plan.height, 1));
  const auto press = fern::DrawingGeometry::For(624, 592);
  int compared = 0;
  for (double x = -2.7; x <= 2.7; x += 0.0137) {
    for (double y = 0; y <= 10.4; y += 0.0291) {
      const double u = press.scale * x, v = press.scale * y;
      if (std::fabs(u - std::round(u)) > 0.499 || std::fabs(v - std::round(v)) > 0.499) continue;
      const fern::PixelPosition pixel = press.PixelFor({x, y});
      std::uint32_t column = 0, row = 0;
      const bool inside = view.Locate({x, y}, column, row);
      const bool in_press = pixel.x >= 0 && pixel.x < 624 && pixel.y >= 0 && pixel.y < 592;
      ASSERT_EQ(inside, in_press) << x << "," << y;
      if (!inside) continue;
      ASSERT_EQ(static_cast<std::int32_t>(column), pixel.x) << x << "," << y;
      ASSERT_EQ(static_cast<std::int32_t>(row), pixel.y) << x << "," << y;
      ++compared;
    }
  }
  EXPECT_GT(compared, 100000);
}

TEST(ViewRules, AZoomKeepsThePointUnderThePointerAndScalesTheRegion) {
  struct Case {
    double x, y, factor;
  };
  for (const Case c :
       {Case{0, 0, 1.25}, Case{399, 299, 1.25}, Case{123, 45, 1 / 1.25}, Case{200, 150, 3}}) {
    const ifs::Region zoomed = ZoomAbout(kRegion, kSize, c.x, c.y, c.factor);
    const ifs::Point before = PointAt(kRegion, kSize, c.x, c.y);
    const ifs::Point after = PointAt(zoomed, kSize, c.x, c.y);
    EXPECT_NEAR(after.x, before.x, 1e-14);
    EXPECT_NEAR(after.y, before.y, 1e-14);
    EXPECT_NEAR(zoomed.x_max - zoomed.x_min, 4 / c.factor, 1e-14);
    EXPECT_NEAR(zoomed.y_max - zoomed.y_min, 3 / c.factor, 1e-14);
  }
  // In and out again is where it started; about the centre, the middle stays.
  ExpectNear(ZoomAbout(ZoomAbout(kRegion, kSize, 17, 230, 1.25), kSize, 17, 230, 1 / 1.25),
             kRegion);
  ExpectNear(ZoomAboutCentre(kRegion, 2), ifs::Region{-1, -0.25, 1, 1.25});
}

TEST(ViewRules, ADragCarriesThePictureWithThePointerAndAKeyPansByATenth) {
  const ifs::Region dragged = Dragged(kRegion, kSize, 40, -30);
  const ifs::Point under = PointAt(kRegion, kSize, 100, 100);
  const ifs::Point moved = PointAt(dragged, kSize, 140, 70);
  EXPECT_NEAR(moved.x, under.x, 1e-14);
  EXPECT_NEAR(moved.y, under.y, 1e-14);
  ExpectNear(Panned(kRegion, kKeyPan, 0), ifs::Region{-1.6, -1, 2.4, 2});
  ExpectNear(Panned(kRegion, 0, -kKeyPan), ifs::Region{-2, -1.3, 2, 1.7});
}

TEST(ViewRules, ARectangleIsShownWholeInThePicturesProportions) {
  // 100 x 30 pixels: wider than the picture's proportions, so its width fills the picture.
  const ifs::Region r = RectangleOf(kRegion, kSize, 300, 40, 200, 70);
  EXPECT_NEAR(Aspect(r), 4.0 / 3.0, 1e-12);
  EXPECT_NEAR(r.x_min, -2 + 200 * 0.01, 1e-14);
  EXPECT_NEAR(r.x_max, -2 + 300 * 0.01, 1e-14);
  EXPECT_NEAR((r.y_min + r.y_max) / 2, 2 - 55 * 0.01, 1e-14);
  // 10 x 60 pixels: taller, so its height fills the picture.
  const ifs::Region tall = RectangleOf(kRegion, kSize, 10, 10, 20, 70);
  EXPECT_NEAR(tall.y_max - tall.y_min, 0.6, 1e-14);
  EXPECT_NEAR(Aspect(tall), 4.0 / 3.0, 1e-12);
}

TEST(ViewRules, ANewSizeKeepsTheCentreAndTheScale) {
  const ifs::Region r = Resized(kRegion, kSize, {800, 150});
  EXPECT_NEAR((r.x_min + r.x_max) / 2, 0, 1e-15);
  EXPECT_NEAR((r.y_min + r.y_max) / 2, 0.5, 1e-15);
  EXPECT_NEAR((r.x_max - r.x_min) / 800, 4.0 / 400, 1e-15);
  EXPECT_NEAR((r.y_max - r.y_min) / 150, 3.0 / 300, 1e-15);
}

TEST(ViewRules, AViewBeyondTheNumbersCannotBeShown) {
  EXPECT_TRUE(Showable(kRegion, kSize));
  EXPECT_FALSE(Showable({1, 1, 1 + 1e-14, 1 + 1e-14}, kSize));
  EXPECT_FALSE(Showable({-INFINITY, 0, 1, 1}, kSize));
  EXPECT_FALSE(Showable({0, 0, 1e301, 1}, kSize));
  EXPECT_FALSE(Showable({1, 0, 0, 1}, kSize));
}

}  // namespace
}  // namespace explorer
