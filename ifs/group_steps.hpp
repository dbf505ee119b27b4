#pragma once
// The arithmetic of a block of steps for the chains of a group, interleaved so that one chain's
// latency hides another's: each step exactly as Chain takes it (extended products left to right,
// then the translation, rounded to a double when stored).

#include <cstddef>
#include <cstdint>

#include "ifs/chain_tables.hpp"

namespace ifs {

// One chain of a block: the point it starts from, the map of each step, where its points go.
struct StepLane {
  const double* from;         // Dimensions() doubles
  const std::uint32_t* maps;  // count map indices
  double* points;             // count * Dimensions() doubles: step i's point at i * Dimensions()
};

// Steps `chains` lanes (1 to 8) by `count` steps each, in portable C++.
void StepLanes(const ChainTables& tables, const StepLane* lanes, std::size_t chains,
               std::size_t count);

// The same on the x87 in assembly; a lone 2D lane, which waits on its own latency, keeps its point
// in the registers. Only where X87StepsApply(tables).
void StepLanesOnX87(const ChainTables& tables, const StepLane* lanes, std::size_t chains,
                    std::size_t count);

// Whether this build has the assembly, the processor gives StepLanes' points with it (checked
// once), the x87 computes at 64-bit precision now (the split coefficients rely on it) and the
// tables' coefficients split exactly.
bool X87StepsApply(const ChainTables& tables);

}  // namespace ifs
