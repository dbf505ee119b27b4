/*
 * Plans how many points a live drawing should have after its next round, from the measured or
 * guessed pace.
 */
#include "explorer/round_schedule.hpp"

#include <algorithm>
#include <cmath>

namespace explorer {

std::uint64_t NextRoundTarget(std::uint64_t drawn, std::uint64_t budget, double rate, double guess,
                              std::uint64_t last_round, bool first, const RoundTimes& times) {
  if (drawn >= budget) return budget;
  const double pace = rate > 0 ? rate : guess;
  const std::chrono::duration<double> span = first ? times.first : times.later;
  // At least one point, so that a very slow pace still moves the drawing on.
  double points = std::max(1.0, std::floor(pace * span.count()));
  if (!first) {
    const double last = static_cast<double>(last_round);
    // After a round of 100,000 points the next has 50,000 to 400,000; after one of 1,000 both
    // bounds are 4,096.
    points = std::clamp(points, std::max(static_cast<double>(kLeastRoundPoints), last / 2),
                        std::max(static_cast<double>(kLeastRoundPoints), 4 * last));
  }
  const double left = static_cast<double>(budget - drawn);
  // Compared before the conversion, so that a huge pace cannot overflow the integer.
  if (points >= left) return budget;
  return drawn + static_cast<std::uint64_t>(points);
}

}  // namespace explorer
