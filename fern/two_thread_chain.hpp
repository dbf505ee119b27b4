#pragma once
// One chain on two threads: the calling thread makes the generator's outputs ahead of the chain
// and takes its points behind it, while a second thread computes only the chain itself.

#include <cstdint>
#include <functional>
#include <span>

#include "fern/fern_iteration.hpp"

namespace fern {

// Hands `take` the `points` points of the chain with `seed` from the start point, in order and in
// blocks, on the calling thread; stops early when `take` returns false. Returns whether every
// point was taken.
bool RunChainOnTwoThreads(std::uint32_t seed, std::uint64_t points,
                          const std::function<bool(std::span<const FernPoint>)>& take);

}  // namespace fern
