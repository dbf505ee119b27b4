#pragma once
// Up to eight chains of one entry advanced together on one thread: each chain's points, in pieces
// of any size, bit for bit those of a Chain of the same entry and seed (from the origin, after the
// same unplotted steps), with the index of the map that made each. The generator's outputs come a
// block at a time, the maps are picked by the cut points and the chains' steps are interleaved,
// so that one chain's latency hides another's.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "base/block_generator.hpp"
#include "ifs/chain_tables.hpp"
#include "ifs/entry.hpp"

namespace ifs {

class ChainGroup {
 public:
  static constexpr std::size_t kMaxChains = 8;

  // Where one chain's next points go.
  struct Output {
    double* coordinates;  // count * Dimensions() doubles: x, y (and z in 3D) of each point in turn
    std::uint32_t* maps;  // count map indices; null when not wanted
  };

  // One chain a seed, 1 to kMaxChains of them (std::invalid_argument otherwise), each started as
  // Chain starts (its unplotted steps run); the tables are shared, never null. Throws Error as
  // Chain's constructor would for the first chain whose points leave the finite doubles.
  ChainGroup(std::shared_ptr<const ChainTables> tables, std::span<const std::uint32_t> seeds);
  ChainGroup(const Entry& entry, std::span<const std::uint32_t> seeds);

  std::size_t Size() const { return size_; }
  std::size_t Dimensions() const { return tables_->Dimensions(); }
  const ChainTables& Tables() const { return *tables_; }

  // Writes the next `count` points of chain c to out[c], for every c < Size() (out holds at least
  // Size() outputs, std::invalid_argument otherwise). Throws Error, after the whole piece, if some
  // chain's points left the finite doubles in it: the one Chain would throw at that point (the
  // same message, the same step) for the lowest such chain. The group is not to be used after
  // that.
  void Next(std::size_t count, std::span<const Output> out);
  // The same with counts[c] points for chain c, as many as each takes (the chains of a share take
  // one more or one fewer); a chain given none stays where it is.
  void Next(std::span<const std::size_t> counts, std::span<const Output> out);

 private:
  static constexpr std::size_t kBlock = 512;

  struct State {
    explicit State(std::uint32_t seed) : generator(seed) {}
    base::BlockGenerator generator;
    std::array<double, 3> point{};  // the last point computed, the origin at first
    std::uint64_t steps = 0;
  };

  [[noreturn]] void Diverged(std::uint64_t step) const;

  std::shared_ptr<const ChainTables> tables_;
  std::size_t size_;
  std::array<std::unique_ptr<State>, kMaxChains> chains_;
};

}  // namespace ifs
