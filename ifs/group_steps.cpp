/*
 * Advances several chains together, one step of each in turn, and writes each point reached to its
 * chain's own lane. StepLanes picks the dimension and StepAny the number of chains, so that Step
 * has both fixed at compile time and its inner loops have constant lengths.
 */
#include "ifs/group_steps.hpp"

#include <array>

namespace ifs {
namespace {

// The chains' points stay in a local array that the compiler may keep in registers; each new
// coordinate is formed as Chain forms it, in the same order.
template <std::size_t D, std::size_t G>
void Step(const ChainTables& tables, const StepLane* lanes, std::size_t count) {
  std::array<std::array<double, D>, G> p;
  // Each start point is read once; later steps go on from p, already rounded to double.
  for (std::size_t c = 0; c < G; ++c) {
    for (std::size_t k = 0; k < D; ++k) p[c][k] = lanes[c].from[k];
  }
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t c = 0; c < G; ++c) {
      const long double* m = tables.Extended(lanes[c].maps[i]);
      // The old point is copied because p[c][0] is overwritten before the second row, which still
      // needs the old x.
      const long double lx = p[c][0], ly = p[c][1];
      if constexpr (D == 3) {
        const long double lz = p[c][2];
        p[c][0] = static_cast<double>(m[0] * lx + m[1] * ly + m[2] * lz + m[3]);
        p[c][1] = static_cast<double>(m[4] * lx + m[5] * ly + m[6] * lz + m[7]);
        p[c][2] = static_cast<double>(m[8] * lx + m[9] * ly + m[10] * lz + m[11]);
      } else {
        p[c][0] = static_cast<double>(m[0] * lx + m[1] * ly + m[2]);
        p[c][1] = static_cast<double>(m[3] * lx + m[4] * ly + m[5]);
      }
      // In 3D, step 2 fills doubles 6 to 8.
      for (std::size_t k = 0; k < D; ++k) lanes[c].points[i * D + k] = p[c][k];
    }
  }
}

template <std::size_t D>
void StepAny(const ChainTables& tables, const StepLane* lanes, std::size_t chains,
             std::size_t count) {
  switch (chains) {
    case 1:
      return Step<D, 1>(tables, lanes, count);
    case 2:
      return Step<D, 2>(tables, lanes, count);
    case 3:
      return Step<D, 3>(tables, lanes, count);
    case 4:
      return Step<D, 4>(tables, lanes, count);
    case 5:
      return Step<D, 5>(tables, lanes, count);
    case 6:
      return Step<D, 6>(tables, lanes, count);
    case 7:
      return Step<D, 7>(tables, lanes, count);
    // Any count outside 1 to 7 lands here and eight lanes are read, so a caller must not pass 0 or
    // more than 8.
    default:
      return Step<D, 8>(tables, lanes, count);
  }
}

}  // namespace

void StepLanes(const ChainTables& tables, const StepLane* lanes, std::size_t chains,
               std::size_t count) {
  if (tables.ThreeD()) {
    StepAny<3>(tables, lanes, chains, count);
  } else {
    StepAny<2>(tables, lanes, chains, count);
  }
}

}  // namespace ifs
