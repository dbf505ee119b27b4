#pragma once
// The fern's steps for a block of generator outputs in portable C++: the maps in their single
// form, chosen by integer comparisons, for one chain or several interleaved, and the check that
// tells a block the single form may have got wrong, which the plain path then redoes.

#include <array>
#include <cstddef>
#include <cstdint>

#include "fern/fern_iteration.hpp"
#include "fern/map_table.hpp"

namespace fern {

// One chain of a block: its point, the generator's outputs for the block and where its points go.
struct Lane {
  FernPoint point;
  const std::uint32_t* outputs;
  FernPoint* out;
};

// Steps `count` points of G chains in turn, so that one chain's multiplies and adds overlap the
// others' while the processor waits on its latency; each lane's point is left at its last one.
template <std::size_t G>
void AdvanceLanes(Lane* lanes, std::size_t count) {
  std::array<FernPoint, G> p;
  for (std::size_t c = 0; c < G; ++c) p[c] = lanes[c].point;
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t c = 0; c < G; ++c) {
      const ExtendedMap& m = ExtendedMapFor(lanes[c].outputs[i]);
      const long double x = p[c].x;
      const long double y = p[c].y;
      p[c] = {static_cast<double>(m.a * x + m.b * y), static_cast<double>(m.c * x + m.d * y + m.f)};
      lanes[c].out[i] = p[c];
    }
  }
  for (std::size_t c = 0; c < G; ++c) lanes[c].point = p[c];
}

// Whether a block from `start` met a step where the single form of the maps differs from
// NextFernPoint. The fern never has one, but nothing proves that of every orbit.
inline bool NeedsPlainPath(FernPoint start, const std::uint32_t* outputs, const FernPoint* points,
                           std::size_t count) {
  if (!AnyNegativeY(start, points, count)) return false;
  bool needed = StemMapNeedsPlainStep(start, outputs[0]);
  for (std::size_t i = 1; i < count; ++i)
    needed |= StemMapNeedsPlainStep(points[i - 1], outputs[i]);
  return needed;
}

// The block again, one NextFernPoint a step.
inline void PlainBlock(FernPoint start, const std::uint32_t* outputs, FernPoint* points,
                       std::size_t count) {
  FernPoint p = start;
  for (std::size_t i = 0; i < count; ++i) points[i] = p = PlainStep(p, outputs[i]);
}

// One chain's block, exact: the single form, redone plainly where it may be wrong.
inline void AdvancePortably(FernPoint from, const std::uint32_t* outputs, FernPoint* points,
                            std::size_t count) {
  if (count == 0) return;
  Lane lane{from, outputs, points};
  AdvanceLanes<1>(&lane, count);
  if (NeedsPlainPath(from, outputs, points, count)) PlainBlock(from, outputs, points, count);
}

}  // namespace fern
