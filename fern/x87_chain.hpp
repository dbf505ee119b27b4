#pragma once
// One chain advanced at the latency of the x87 multiply and add: the points stay in registers from
// step to step, the last add of each coordinate rounds to a double by itself at 53-bit precision,
// and the exact value is computed and stored beside it, off the chain. Where the two differ (an
// extended sum exactly halfway between two doubles) or a value nears the ends of the double
// range, the chain resumes from the exact value, so the points are NextFernPoint's to the bit.

#include <cstddef>
#include <cstdint>

#include "fern/fern_iteration.hpp"

namespace fern {

// Whether this build has the x87 chain (x86 with GNU inline assembly).
bool HasX87Chain();

// Writes the `count` points after `start` for the generator's `outputs`, exactly as PlainStep
// would. Only where HasX87Chain().
void AdvanceOnX87(FernPoint start, const std::uint32_t* outputs, FernPoint* points,
                  std::size_t count);

// Advances `chains` independent chains by `count` steps each, their steps interleaved: chain c
// from from[c] by outputs[c] into points[c], as the single form of the maps gives them (the
// stem-map check is the caller's). Only where HasX87Chain().
void AdvanceInterleavedOnX87(std::size_t chains, const FernPoint* from,
                             const std::uint32_t* const* outputs, FernPoint* const* points,
                             std::size_t count);

}  // namespace fern
