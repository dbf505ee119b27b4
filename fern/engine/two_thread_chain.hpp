#pragma once
// One chain on two threads: the calling thread makes the generator's outputs ahead of the chain
// and takes its points behind it, while a second thread computes only the chain itself.

#include <cstdint>
#include <functional>
#include <span>

#include "fern/fern_chain.hpp"
#include "fern/fern_iteration.hpp"

namespace fern {

// Hands `take` the next `points` points of `chain`, in order and in blocks, on the calling thread,
// and leaves the chain after them; stops early when `take` returns false, which leaves the chain
// of no further use. Where no second thread can be had, the calling thread computes the chain
// too, with the same points. Returns whether every point was taken.
bool RunChainOnTwoThreads(FernChain& chain, std::uint64_t points,
                          const std::function<bool(std::span<const FernPoint>)>& take);

}  // namespace fern
