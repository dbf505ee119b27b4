#include "fern/fern_chain.hpp"

#include <algorithm>
#include <array>

#include "fern/map_table.hpp"
#include "fern/x87_chain.hpp"

namespace fern {

namespace {

// One chain of an interleaved advance: its point, the generator's outputs for the block and where
// its points go.
struct Lane {
  FernPoint point;
  const std::uint32_t* outputs;
  FernPoint* out;
};

// The chains are independent: stepping them in turn lets each one's multiplies and adds overlap
// the others' while the processor waits on its latency.
template <std::size_t G>
void Advance(Lane* lanes, std::size_t count) {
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

void AdvanceAny(Lane* lanes, std::size_t chains, std::size_t count) {
  switch (chains) {
    case 1:
      return Advance<1>(lanes, count);
    case 2:
      return Advance<2>(lanes, count);
    case 3:
      return Advance<3>(lanes, count);
    case 4:
      return Advance<4>(lanes, count);
    case 5:
      return Advance<5>(lanes, count);
    case 6:
      return Advance<6>(lanes, count);
    case 7:
      return Advance<7>(lanes, count);
    default:
      return Advance<8>(lanes, count);
  }
}

// Whether Advance's block from `start` met a step where the single form of the maps differs from
// NextFernPoint. The fern never has one, but nothing proves that of every orbit.
bool NeedsPlainPath(FernPoint start, const std::uint32_t* outputs, const FernPoint* points,
                    std::size_t count) {
  if (!AnyNegativeY(start, points, count)) return false;
  bool needed = StemMapNeedsPlainStep(start, outputs[0]);
  for (std::size_t i = 1; i < count; ++i)
    needed |= StemMapNeedsPlainStep(points[i - 1], outputs[i]);
  return needed;
}

void PlainBlock(FernPoint start, const std::uint32_t* outputs, FernPoint* points,
                std::size_t count) {
  FernPoint p = start;
  for (std::size_t i = 0; i < count; ++i) points[i] = p = PlainStep(p, outputs[i]);
}

}  // namespace

void AdvanceChain(FernPoint from, const std::uint32_t* outputs, FernPoint* points,
                  std::size_t count) {
  if (count == 0) return;
  // A chain alone waits on its own latency, which the x87 chain shortens.
  if (HasX87Chain()) return AdvanceOnX87(from, outputs, points, count);
  Lane lane{from, outputs, points};
  Advance<1>(&lane, count);
  if (NeedsPlainPath(from, outputs, points, count)) PlainBlock(from, outputs, points, count);
}

void FernChain::Next(std::span<FernPoint> points) {
  FernPoint* const out = points.data();
  NextInterleaved({this, 1}, points.size(), {&out, 1});
}

void FernChain::NextInterleaved(std::span<FernChain> chains, std::size_t count,
                                std::span<FernPoint* const> out) {
  // Each chain's outputs a little apart from a multiple of 4 KiB from the others' (see DrawChains).
  std::array<std::array<std::uint32_t, kChainBlock + 19>, kMaxInterleaved> outputs;
  std::array<Lane, kMaxInterleaved> lanes;
  const std::size_t n = std::min(chains.size(), kMaxInterleaved);
  for (std::size_t done = 0; done < count; done += kChainBlock) {
    const std::size_t block = std::min(kChainBlock, count - done);
    for (std::size_t c = 0; c < n; ++c) {
      chains[c].generator_.Fill(outputs[c].data(), block);
      lanes[c] = {chains[c].point_, outputs[c].data(), out[c] + done};
    }
    if (n == 1) {
      AdvanceChain(chains[0].point_, outputs[0].data(), out[0] + done, block);
      chains[0].point_ = out[0][done + block - 1];
      continue;
    }
    if (HasX87Chain()) {
      std::array<FernPoint, kMaxInterleaved> from;
      std::array<const std::uint32_t*, kMaxInterleaved> lane_outputs;
      std::array<FernPoint*, kMaxInterleaved> lane_points;
      for (std::size_t c = 0; c < n; ++c) {
        from[c] = chains[c].point_;
        lane_outputs[c] = outputs[c].data();
        lane_points[c] = out[c] + done;
      }
      AdvanceInterleavedOnX87(n, from.data(), lane_outputs.data(), lane_points.data(), block);
      for (std::size_t c = 0; c < n; ++c) lanes[c].point = out[c][done + block - 1];
    } else {
      AdvanceAny(lanes.data(), n, block);
    }
    for (std::size_t c = 0; c < n; ++c) {
      if (NeedsPlainPath(chains[c].point_, outputs[c].data(), out[c] + done, block)) {
        PlainBlock(chains[c].point_, outputs[c].data(), out[c] + done, block);
        lanes[c].point = out[c][done + block - 1];
      }
      chains[c].point_ = lanes[c].point;
    }
  }
}

}  // namespace fern
