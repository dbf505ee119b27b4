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

// Rounds after the first draw at least this many points, so that a round's own cost (its threads
// started and joined, its pictures added) cannot shrink the rounds to nothing: the pace it
// measures would plan a shorter round, which its cost would make slower still.
inline constexpr std::uint64_t kLeastRoundPoints = 4096;

// The points to have drawn in all after the next round: from `drawn` of `budget`, at `rate`
// points a second (0: not known yet, when `guess` stands in for it), the last round having drawn
// `last_round` points. Never past the budget; after the first, never more than four times the
// last round, so that a pace measured too high cannot hold up the screen for long, and never
// fewer than half of it or kLeastRoundPoints.
std::uint64_t NextRoundTarget(std::uint64_t drawn, std::uint64_t budget, double rate, double guess,
                              std::uint64_t last_round, bool first, const RoundTimes& times);

}  // namespace explorer
