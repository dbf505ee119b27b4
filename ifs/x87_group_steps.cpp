#include "ifs/group_steps.hpp"

namespace ifs {

bool X87StepsApply(const ChainTables&) {
  return false;
}

void StepLanesOnX87(const ChainTables&, const StepLane*, std::size_t, std::size_t) {}

}  // namespace ifs
