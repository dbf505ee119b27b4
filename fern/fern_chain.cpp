/*
 * Steps the chain through the caller's span in blocks, carrying generator and point over so
 * successive calls continue one orbit.
 */
#include "fern/fern_chain.hpp"

#include <algorithm>
#include <array>

#include "fern/portable_steps.hpp"

namespace fern {

void FernChain::Next(std::span<FernPoint> points) {
  std::array<std::uint32_t, kChainBlock> outputs;
  for (std::size_t done = 0; done < points.size(); done += kChainBlock) {
    // The last block may be short, 1000 points giving 512 then 488, so no outputs are drawn beyond
    // the points written.
    const std::size_t block = std::min(kChainBlock, points.size() - done);
    generator_.Fill(outputs.data(), block);
    AdvancePortably(point_, outputs.data(), points.data() + done, block);
    // `block` is at least 1 here; an empty span never enters the loop and leaves the chain
    // unchanged.
    point_ = points[done + block - 1];
  }
}

}  // namespace fern
