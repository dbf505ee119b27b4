/*
 * Recovers the random seed behind a captured fern by trying candidates one after another. A
 * candidate's opening points are first replayed against the picture, and just the seeds that
 * survive are drawn in full on an in-memory canvas and compared pixel by pixel. Both steps use the
 * origin of the visible part to go between paint-box and picture coordinates.
 */
#include "tests/x_harness/seed_of_picture.hpp"

#include "base/random_real.hpp"
#include "fern/memory_canvas.hpp"
#include "fern/press.hpp"

namespace x_harness {

namespace {

// The first points that fall in view rule out nearly every wrong seed cheaply.
bool Plausible(const Picture& shown, Rect visible, const fern::DrawingGeometry& geometry,
               std::uint32_t seed) {
  base::RandomReal random(seed);
  fern::FernPoint point = fern::kFernStart;
  // The bound on `i` ends the replay when few points land in view. A seed with no visible point
  // passes here and is left to Matches.
  for (int i = 0, checked = 0; i < 20000 && checked < 1000; ++i) {
    point = fern::NextFernPoint(point, random.Next());
    const fern::PixelPosition p = geometry.PixelFor(point);
    const int x = p.x - visible.x;
    const int y = p.y - visible.y;
    if (x < 0 || y < 0 || x >= visible.width || y >= visible.height) continue;
    if (shown.At(x, y) != fern::kFernColor) return false;
    ++checked;
  }
  return true;
}

bool Matches(const Picture& shown, Rect visible, int box_width, int box_height,
             std::uint32_t seed) {
  // The press fills the whole paint box first, so the colour it starts with does not matter.
  fern::MemoryCanvas expected(box_width, box_height);
  fern::PressFern(expected, box_width, box_height, seed);
  for (int y = 0; y < visible.height; ++y) {
    for (int x = 0; x < visible.width; ++x) {
      if (shown.At(x, y) != expected.PixelAt(visible.x + x, visible.y + y)) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::uint32_t> SeedOfPicture(const Picture& shown, Rect visible, int box_width,
                                           int box_height, std::uint32_t first,
                                           std::uint32_t last) {
  const auto geometry = fern::DrawingGeometry::For(box_width, box_height);
  for (std::uint32_t seed = first;; ++seed) {
    if (Plausible(shown, visible, geometry, seed) &&
        Matches(shown, visible, box_width, box_height, seed)) {
      return seed;
    }
    // Comparing after the attempt includes `last` and survives wrapping: 0xFFFFFFFF to 1 tries
    // 0xFFFFFFFF, 0 and 1.
    if (seed == last) return std::nullopt;
  }
}

}  // namespace x_harness
