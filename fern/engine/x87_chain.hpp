#pragma once
// The chains' arithmetic written for the x87. A lone chain runs at the latency of its multiply and
// adds: the point stays in registers, each coordinate's last add rounds to a double by itself at
// 53-bit precision beside the exact sum, and the chain goes on from the exact double wherever the
// two differ, so the points are NextFernPoint's to the bit. Interleaved chains go through memory.

#include <cstddef>
#include <cstdint>

#include "fern/fern_iteration.hpp"

namespace fern {

// Whether this build has the x87 chain (x86 with GNU inline assembly) and it gives the plain
// path's points on this processor, checked once.
bool HasX87Chain();

// Writes the `count` points after `start` for the generator's `outputs`, exactly as PlainStep
// would. Only where HasX87Chain().
void AdvanceOnX87(FernPoint start, const std::uint32_t* outputs, FernPoint* points,
                  std::size_t count);

// Advances up to kMaxInterleaved independent chains by `count` steps each, their steps
// interleaved: chain c from from[c] by outputs[c] into points[c], as the single form of the maps
// gives them. Returns whether some step took the stem map from a negative y, the only steps where
// that form may differ from NextFernPoint. Only where HasX87Chain().
bool AdvanceInterleavedOnX87(std::size_t chains, const FernPoint* from,
                             const std::uint32_t* const* outputs, FernPoint* const* points,
                             std::size_t count);

}  // namespace fern
