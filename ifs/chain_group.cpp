#include "ifs/chain_group.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "ifs/chain.hpp"
#include "ifs/error.hpp"
#include "ifs/group_steps.hpp"

namespace ifs {
namespace {

bool AllFinite(const double* point, std::size_t dimensions) {
  bool finite = true;
  for (std::size_t k = 0; k < dimensions; ++k) finite &= std::isfinite(point[k]);
  return finite;
}

}  // namespace

ChainGroup::ChainGroup(std::shared_ptr<const ChainTables> tables,
                       std::span<const std::uint32_t> seeds)
    : tables_(std::move(tables)), size_(seeds.size()) {
  if (size_ == 0 || size_ > kMaxChains) {
    throw std::invalid_argument("a group of chains takes 1 to 8 seeds");
  }
  for (std::size_t c = 0; c < size_; ++c) chains_[c] = std::make_unique<State>(seeds[c]);
  const std::size_t dimensions = Dimensions();
  std::vector<double> unplotted(size_ * kUnplottedPoints * dimensions);
  std::array<Output, kMaxChains> out;
  for (std::size_t c = 0; c < size_; ++c) {
    out[c] = {unplotted.data() + c * kUnplottedPoints * dimensions, nullptr};
  }
  Next(kUnplottedPoints, {out.data(), size_});
}

ChainGroup::ChainGroup(const Entry& entry, std::span<const std::uint32_t> seeds)
    : ChainGroup(std::make_shared<const ChainTables>(entry), seeds) {}

void ChainGroup::Next(std::size_t count, std::span<const Output> out) {
  std::array<std::size_t, kMaxChains> counts;
  counts.fill(count);
  Next(std::span<const std::size_t>(counts.data(), size_), out);
}

void ChainGroup::Next(std::span<const std::size_t> counts, std::span<const Output> out) {
  if (counts.size() < size_ || out.size() < size_) {
    throw std::invalid_argument("a count and an output for each chain of the group");
  }
  const std::size_t dimensions = Dimensions();
  const ChainTables& tables = *tables_;
  const bool on_x87 = X87StepsApply(tables);
  // Each chain's outputs and maps a little apart from a multiple of 4 KiB from the others', so
  // that their loads and stores neither share cache sets nor seem to alias.
  constexpr std::size_t kStride = kBlock + 19;
  std::array<std::array<std::uint32_t, kStride>, kMaxChains> outputs;
  std::array<std::array<std::uint32_t, kStride>, kMaxChains> scratch_maps;
  std::array<StepLane, kMaxChains> lanes;
  std::array<std::size_t, kMaxChains> active;  // the chains of the block, lane by lane
  std::array<std::size_t, kMaxChains> done{};
  // The step (counted from the chain's start) of each chain's first point that is not finite.
  std::array<std::uint64_t, kMaxChains> diverged{};
  for (;;) {
    // The chains that still take points, for as many steps as the least of them takes: a chain
    // whose points are all written leaves the lanes, and its generator and point stay as they are.
    std::size_t lanes_used = 0;
    std::size_t block = kBlock;
    for (std::size_t c = 0; c < size_; ++c) {
      if (done[c] == counts[c]) continue;
      active[lanes_used++] = c;
      block = std::min(block, counts[c] - done[c]);
    }
    if (lanes_used == 0) break;
    for (std::size_t lane = 0; lane < lanes_used; ++lane) {
      const std::size_t c = active[lane];
      State& chain = *chains_[c];
      std::uint32_t* maps = out[c].maps ? out[c].maps + done[c] : scratch_maps[lane].data();
      chain.generator.Fill(outputs[lane].data(), block);
      tables.Cuts().ForAll(outputs[lane].data(), maps, block);
      lanes[lane] = {chain.point.data(), maps, out[c].coordinates + done[c] * dimensions};
    }
    if (on_x87) {
      StepLanesOnX87(tables, lanes.data(), lanes_used, block);
    } else {
      StepLanes(tables, lanes.data(), lanes_used, block);
    }
    for (std::size_t lane = 0; lane < lanes_used; ++lane) {
      const std::size_t c = active[lane];
      State& chain = *chains_[c];
      const double* points = lanes[lane].points;
      const double* last = points + (block - 1) * dimensions;
      // A point not finite makes every later one so (each new coordinate has a product with each
      // old one), so the block's last point tells whether any of its points is not.
      if (!AllFinite(last, dimensions) && diverged[c] == 0) {
        std::size_t i = 0;
        while (AllFinite(points + i * dimensions, dimensions)) ++i;
        diverged[c] = chain.steps + i + 1;
      }
      std::copy(last, last + dimensions, chain.point.begin());
      chain.steps += block;
      done[c] += block;
    }
  }
  for (std::size_t c = 0; c < size_; ++c) {
    if (diverged[c] != 0) Diverged(diverged[c]);
  }
}

void ChainGroup::Diverged(std::uint64_t step) const {
  // Chain's own sentence.
  throw Error("the points of the entry '" + tables_->Name() +
              "' leave the finite numbers at step " + std::to_string(step) +
              ": one of its maps expands");
}

}  // namespace ifs
