#pragma once
// Which drawing the screen shows: the seed, among the tick counts a press may have read, whose
// press draws exactly the pixels read back from a paint box.

#include <cstdint>
#include <optional>

#include "tests/x_harness/x_session.hpp"

namespace x_harness {

// The seed in [first, last] (the tick count may wrap in between) whose press onto a paint box of
// `box_width` x `box_height` shows exactly `shown`, the part `visible` of the paint box in its
// own coordinates; nothing when none does.
std::optional<std::uint32_t> SeedOfPicture(const Picture& shown, Rect visible, int box_width,
                                           int box_height, std::uint32_t first, std::uint32_t last);

// The same for a picture of the whole paint box.
inline std::optional<std::uint32_t> SeedOfPicture(const Picture& shown, std::uint32_t first,
                                                  std::uint32_t last) {
  return SeedOfPicture(shown, Rect{0, 0, shown.width, shown.height}, shown.width, shown.height,
                       first, last);
}

}  // namespace x_harness
