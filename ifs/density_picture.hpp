#pragma once
// The hits of a chain in the samples of a view: a count of 32 bits a sample that stops at its
// largest value rather than wrap and, for a picture coloured by its hits, the sum of the colours
// of the hits of each pixel, in integers of 64 bits (32 bytes a pixel), which no number of points
// fills: the sums are the same in any order of the hits. A hit's colour is given by a key: the
// map that made it (each map's colour of its own), or a palette's entry (colours blended along a
// chain). A sink for Chain::Plot, the key in place of the map.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "ifs/chain.hpp"
#include "ifs/count_memory.hpp"
#include "ifs/rgb.hpp"
#include "ifs/view.hpp"

namespace ifs {

struct ColorSum {
  std::uint64_t hits, r, g, b;
};

class DensityPicture {
 public:
  // `key_colors` is the colour of each key; none: the picture counts its hits only. Throws Error
  // when coloured with more than kMaxColorPixels pixels.
  DensityPicture(const View& view, std::vector<Rgb> key_colors = {});
  // For a caller that places each hit in its sample itself, with Hit.
  DensityPicture(const SampleGrid& grid, std::vector<Rgb> key_colors = {});

  // Only for a picture made with a view.
  void operator()(Point p, std::size_t key) {
    std::uint32_t column, row;
    if (view_->Locate(p, column, row)) Hit(column, row, key);
  }
  void Hit(std::uint32_t column, std::uint32_t row, std::size_t key) {
    std::uint32_t& count = counts_[grid_.SampleIndex(column, row)];
    count += count != std::numeric_limits<std::uint32_t>::max();
    if (colors_.empty()) return;
    ColorSum& sum = colors_[grid_.PixelIndex(column, row)];
    const Rgb& color = key_colors_[key];
    ++sum.hits, sum.r += color.r, sum.g += color.g, sum.b += color.b;
  }

  // The same, for sinks on several threads drawing into one picture at once.
  void PlotShared(Point p, std::size_t key) {
    std::uint32_t column, row;
    if (view_->Locate(p, column, row)) HitShared(column, row, key);
  }
  void HitShared(std::uint32_t column, std::uint32_t row, std::size_t key) {
    AddHitsShared(grid_.SampleIndex(column, row), 1);
    if (colors_.empty()) return;
    ColorSum& sum = colors_[grid_.PixelIndex(column, row)];
    const Rgb& color = key_colors_[key];
    std::atomic_ref(sum.hits).fetch_add(1, std::memory_order_relaxed);
    std::atomic_ref(sum.r).fetch_add(color.r, std::memory_order_relaxed);
    std::atomic_ref(sum.g).fetch_add(color.g, std::memory_order_relaxed);
    std::atomic_ref(sum.b).fetch_add(color.b, std::memory_order_relaxed);
  }

  // `hits` more hits of the sample numbered `sample` (SampleGrid::SampleIndex), its count
  // stopping at its largest value; for a picture without colours.
  void AddHits(std::size_t sample, std::uint32_t hits) {
    std::uint32_t& count = counts_[sample];
    count += std::min(hits, std::numeric_limits<std::uint32_t>::max() - count);
  }
  // The same, for threads adding into one picture at once.
  void AddHitsShared(std::size_t sample, std::uint32_t hits) {
    // An add that wraps the count around puts the largest back: the counts only grow, so every
    // thread's add after it sees a wrap of its own, or the largest value, and puts it back in
    // turn.
    std::atomic_ref count(counts_[sample]);
    const std::uint32_t before = count.fetch_add(hits, std::memory_order_relaxed);
    if (before > std::numeric_limits<std::uint32_t>::max() - hits) {
      count.store(std::numeric_limits<std::uint32_t>::max(), std::memory_order_relaxed);
    }
  }
  // A pixel's hits and the sums of their colours, more of them; for a coloured picture.
  void AddColors(std::size_t pixel, const ColorSum& more) {
    ColorSum& sum = colors_[pixel];
    sum.hits += more.hits, sum.r += more.r, sum.g += more.g, sum.b += more.b;
  }
  // The same, for threads adding into one picture at once.
  void AddColorsShared(std::size_t pixel, const ColorSum& more) {
    ColorSum& sum = colors_[pixel];
    std::atomic_ref(sum.hits).fetch_add(more.hits, std::memory_order_relaxed);
    std::atomic_ref(sum.r).fetch_add(more.r, std::memory_order_relaxed);
    std::atomic_ref(sum.g).fetch_add(more.g, std::memory_order_relaxed);
    std::atomic_ref(sum.b).fetch_add(more.b, std::memory_order_relaxed);
  }
  // Adds the sum of parts[k][i] over k to the count of sample i, as AddHits does, for the
  // samples of the pixel rows [first_row, end_row): each part holds a number a sample. Parts
  // added in bands of rows on several threads at once come out as added at once.
  void AddHitsOfSamples(std::span<const std::span<const std::uint8_t>> parts,
                        std::uint32_t first_row, std::uint32_t end_row);

  // A picture of the same samples, view and colours with no hits, to be drawn apart (on another
  // thread) and added to this one.
  DensityPicture Blank() const;
  // No hits any more, as Blank() makes it.
  void Clear();
  // The bytes the counts and colours of such a picture take.
  std::size_t Bytes() const {
    return counts_.size() * sizeof(std::uint32_t) + colors_.size() * sizeof(ColorSum);
  }
  // Adds the hits of a blank picture drawn apart, as if drawn here: the counts stop at their
  // largest value, whatever the order of the additions. The same for the samples and pixels of
  // the pixel rows [first_row, end_row) alone.
  void Add(const DensityPicture& part);
  void Add(const DensityPicture& part, std::uint32_t first_row, std::uint32_t end_row);

  const SampleGrid& Grid() const { return grid_; }
  // The view, for a picture made with one.
  const View& GetView() const { return *view_; }
  std::span<const std::uint32_t> Counts() const { return counts_; }
  bool Colored() const { return !colors_.empty(); }
  const std::vector<Rgb>& KeyColors() const { return key_colors_; }
  std::span<const ColorSum> Colors() const { return colors_; }  // a pixel each, or none
  std::size_t SampleCount() const { return counts_.size(); }

 private:
  SampleGrid grid_;
  std::optional<View> view_;
  std::vector<Rgb> key_colors_;
  CountArray<std::uint32_t> counts_;
  CountArray<ColorSum> colors_;
};

}  // namespace ifs
