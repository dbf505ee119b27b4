#pragma once
// How far each round of a live drawing goes: a short first round, so that a picture is on the
// screen soon after a change, then rounds of about the same time each, from the pace measured so
// far, so that the screen is refreshed often while little time goes to anything but drawing.

#include <chrono>
#include <cstdint>

namespace explorer {

struct RoundTimes {
  std::chrono::microseconds first{15'000};
  std::chrono::microseconds later{80'000};
};

// The points to have drawn in all after the next round: from `drawn` of `budget`, at `rate`
// points a second (0: not known yet, when `guess` stands in for it), the last round having drawn
// `last_round` points. Never past the budget, and never more than four times the last round, so
// that a pace measured too high cannot hold up the screen for long.
std::uint64_t NextRoundTarget(std::uint64_t drawn, std::uint64_t budget, double rate, double guess,
                              std::uint64_t last_round, bool first, const RoundTimes& times);

}  // namespace explorer
