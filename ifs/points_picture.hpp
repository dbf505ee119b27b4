#pragma once
// The samples a chain visits, one byte a sample, 1 for visited: the flat picture of the press.
// A sink for Chain::Plot.

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "ifs/chain.hpp"
#include "ifs/count_memory.hpp"
#include "ifs/view.hpp"

namespace ifs {

class PointsPicture {
 public:
  explicit PointsPicture(const View& view) : view_(view), lit_(view.Grid().Samples()) {}

  void operator()(Point p, std::size_t) {
    std::uint32_t column, row;
    if (view_.Locate(p, column, row)) lit_[view_.Grid().SampleIndex(column, row)] = 1;
  }

  // The samples numbered samples[0, count) (SampleGrid::SampleIndex) visited, by the one thread
  // that draws.
  void LightAll(const std::uint32_t* samples, std::size_t count) {
    // Stores alone: the processor need not wait for the lines they fall in.
    std::uint8_t* const lit = lit_.data();
    for (std::size_t i = 0; i < count; ++i) lit[samples[i]] = 1;
  }

  // The same, for sinks on several threads drawing into one picture at once.
  void PlotShared(Point p) {
    std::uint32_t column, row;
    if (view_.Locate(p, column, row)) LightShared(column, row);
  }
  // The sample (column, row) visited, by one of several threads.
  void LightShared(std::uint32_t column, std::uint32_t row) {
    // Read first: a sample lit already is then read by every thread and written by none.
    std::atomic_ref lit(lit_[view_.Grid().SampleIndex(column, row)]);
    if (lit.load(std::memory_order_relaxed) == 0) lit.store(1, std::memory_order_relaxed);
  }

  const View& GetView() const { return view_; }
  const SampleGrid& Grid() const { return view_.Grid(); }
  std::span<const std::uint8_t> Lit() const { return lit_; }

 private:
  View view_;
  CountArray<std::uint8_t> lit_;
};

}  // namespace ifs
