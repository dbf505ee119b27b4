#pragma once
// The fern's chains on the fastest path this processor has: a lone chain in the x87 registers,
// up to kMaxInterleaved chains interleaved on one thread so that one chain's latency hides
// another's; the portable steps where the x87 chain is not there or not exact. Bit for bit the
// points of the plain chain, whichever path computes them.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fern/fern_chain.hpp"
#include "fern/fern_iteration.hpp"

namespace fern {

// The most chains that AdvanceInterleaved advances together.
inline constexpr std::size_t kMaxInterleaved = 8;

// Writes the `count` points after `from` for the generator's `outputs`, exactly as NextFernPoint
// would with the random reals output * 2^-32.
void AdvanceFromOutputs(FernPoint from, const std::uint32_t* outputs, FernPoint* points,
                        std::size_t count);

// A lone chain's next points.size() points.
void AdvanceFast(FernChain& chain, std::span<FernPoint> points);

// Advances up to kMaxInterleaved chains by `count` points each; chain i's points go to
// out[i][0, count), and where `maps` is given, the index (0 to 3) of the map that made each to
// maps[i][0, count).
void AdvanceInterleaved(std::span<FernChain> chains, std::size_t count,
                        std::span<FernPoint* const> out, std::span<std::uint32_t* const> maps = {});

}  // namespace fern
