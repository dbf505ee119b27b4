#include "fern/fern_chain.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace fern {

namespace {

// The four maps of NextFernPoint in one form, x' = a x + b y and y' = c x + d y + f, so that an
// index picks the map instead of a branch the processor cannot predict. The products, sums and
// roundings are those of NextFernPoint, term by term (a difference is the sum with the negated
// coefficient; the stem map's zeros add nothing), except for the sign of a zero in the stem map
// when the old y is negative: Advance's callers check for that and take the plain path.
struct ExtendedMap {
  long double a, b, c, d, f;
};
constexpr ExtendedMap kMaps[4] = {
    {0.84L, -0.045L, 0.045L, 0.86L, 1.6L},
    {0.25, -0.26L, 0.23L, 0.25, 1.6L},
    {-0.135L, 0.28L, 0.26L, 0.245L, 0.44L},
    {0.0L, 0.0L, 0.0L, 0.16L, 0.0L},
};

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
      const ExtendedMap& m = kMaps[FernMapForOutput(lanes[c].outputs[i]) - 1];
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

// Whether Advance's block from `start` met the one case where its stem map differs from
// NextFernPoint: a negative old y. The fern never has one, but nothing proves that of every orbit.
bool NeedsPlainPath(FernPoint start, const std::uint32_t* outputs, const FernPoint* points,
                    std::size_t count) {
  // Bitwise operators: a branch here would be mispredicted at every stem map.
  bool needed = (outputs[0] > kFernMapLimits[2]) & std::signbit(start.y);
  for (std::size_t i = 1; i < count; ++i) {
    needed |= (outputs[i] > kFernMapLimits[2]) & std::signbit(points[i - 1].y);
  }
  return needed;
}

void PlainBlock(FernPoint start, const std::uint32_t* outputs, FernPoint* points,
                std::size_t count) {
  FernPoint p = start;
  for (std::size_t i = 0; i < count; ++i) {
    points[i] = p = NextFernPoint(p, static_cast<double>(outputs[i]) * 0x1p-32);
  }
}

}  // namespace

void FernChain::Next(std::span<FernPoint> points) {
  FernPoint* const out = points.data();
  NextInterleaved({this, 1}, points.size(), {&out, 1});
}

void FernChain::NextInterleaved(std::span<FernChain> chains, std::size_t count,
                                std::span<FernPoint* const> out) {
  std::array<std::array<std::uint32_t, kChainBlock>, kMaxInterleaved> outputs;
  std::array<Lane, kMaxInterleaved> lanes;
  const std::size_t n = std::min(chains.size(), kMaxInterleaved);
  for (std::size_t done = 0; done < count; done += kChainBlock) {
    const std::size_t block = std::min(kChainBlock, count - done);
    for (std::size_t c = 0; c < n; ++c) {
      chains[c].generator_.Fill(outputs[c].data(), block);
      lanes[c] = {chains[c].point_, outputs[c].data(), out[c] + done};
    }
    AdvanceAny(lanes.data(), n, block);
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
