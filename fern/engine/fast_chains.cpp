/*
 * Advances chains block by block, on the x87 path where HasX87Chain allows and by portable steps
 * otherwise. Each block's generator outputs are made first and then turned into points, so that a
 * block can be computed again from the same start. A chain's own point moves on only once its
 * block is final.
 */
#include "fern/engine/fast_chains.hpp"

#include <algorithm>
#include <array>

#include "fern/engine/x87_chain.hpp"
#include "fern/portable_steps.hpp"

namespace fern {

namespace {

// Turns the run-time count into the template argument of AdvanceLanes. The default also catches 0
// and anything above 8, so the caller must pass 1 to 8.
void AdvanceAnyLanes(Lane* lanes, std::size_t chains, std::size_t count) {
  switch (chains) {
    case 1:
      return AdvanceLanes<1>(lanes, count);
    case 2:
      return AdvanceLanes<2>(lanes, count);
    case 3:
      return AdvanceLanes<3>(lanes, count);
    case 4:
      return AdvanceLanes<4>(lanes, count);
    case 5:
      return AdvanceLanes<5>(lanes, count);
    case 6:
      return AdvanceLanes<6>(lanes, count);
    case 7:
      return AdvanceLanes<7>(lanes, count);
    default:
      return AdvanceLanes<8>(lanes, count);
  }
}

}  // namespace

void AdvanceFromOutputs(FernPoint from, const std::uint32_t* outputs, FernPoint* points,
                        std::size_t count) {
  if (count == 0) return;
  // A chain alone waits on its own latency, which the x87 chain shortens.
  if (HasX87Chain()) return AdvanceOnX87(from, outputs, points, count);
  AdvancePortably(from, outputs, points, count);
}

void AdvanceFast(FernChain& chain, std::span<FernPoint> points) {
  FernPoint* const out = points.data();
  AdvanceInterleaved({&chain, 1}, points.size(), {&out, 1});
}

void AdvanceInterleaved(std::span<FernChain> chains, std::size_t count,
                        std::span<FernPoint* const> out, std::span<std::uint32_t* const> maps) {
  // Each chain's outputs a little apart from a multiple of 4 KiB from the others', so that their
  // loads neither share cache sets nor seem to alias.
  std::array<std::array<std::uint32_t, kChainBlock + 19>, kMaxInterleaved> outputs;
  std::array<Lane, kMaxInterleaved> lanes;
  const std::size_t n = std::min(chains.size(), kMaxInterleaved);
  for (std::size_t done = 0; done < count; done += kChainBlock) {
    const std::size_t block = std::min(kChainBlock, count - done);
    for (std::size_t c = 0; c < n; ++c) {
      // Fill moves the generator on, while the chain's Point stays at the block's start until
      // GoOnFrom.
      chains[c].Generator().Fill(outputs[c].data(), block);
      lanes[c] = {chains[c].Point(), outputs[c].data(), out[c] + done};
      if (maps.empty()) continue;
      std::uint32_t* const map = maps[c] + done;
      for (std::size_t i = 0; i < block; ++i) {
        // Depends on the output alone, so the map index is the same whichever path computes the
        // point.
        map[i] = static_cast<std::uint32_t>(FernMapForOutput(outputs[c][i]) - 1);
      }
    }
    if (n == 1) {
      AdvanceFromOutputs(chains[0].Point(), outputs[0].data(), out[0] + done, block);
      chains[0].GoOnFrom(out[0][done + block - 1]);
      continue;
    }
    // Points from AdvanceAnyLanes need the check below; the x87 call reports whether its own do.
    bool check_stem_map = true;
    if (HasX87Chain()) {
      std::array<FernPoint, kMaxInterleaved> from;
      std::array<const std::uint32_t*, kMaxInterleaved> lane_outputs;
      std::array<FernPoint*, kMaxInterleaved> lane_points;
      for (std::size_t c = 0; c < n; ++c) {
        from[c] = chains[c].Point();
        lane_outputs[c] = outputs[c].data();
        lane_points[c] = out[c] + done;
      }
      check_stem_map =
          AdvanceInterleavedOnX87(n, from.data(), lane_outputs.data(), lane_points.data(), block);
      // The x87 call works from copies of the starting points, so each lane's end is read from the
      // last point written.
      for (std::size_t c = 0; c < n; ++c) lanes[c].point = out[c][done + block - 1];
    } else {
      AdvanceAnyLanes(lanes.data(), n, block);
    }
    for (std::size_t c = 0; c < n; ++c) {
      if (check_stem_map &&
          NeedsPlainPath(chains[c].Point(), outputs[c].data(), out[c] + done, block)) {
        // Computes the block again from the same start and outputs, over the points just written.
        // The lane's end must be read again too, or the next block would start from a discarded
        // value.
        PlainBlock(chains[c].Point(), outputs[c].data(), out[c] + done, block);
        lanes[c].point = out[c][done + block - 1];
      }
      chains[c].GoOnFrom(lanes[c].point);
    }
  }
}

}  // namespace fern
