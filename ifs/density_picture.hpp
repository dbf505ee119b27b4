#pragma once
// The hits of a chain in the samples of a view: a count of 32 bits a sample that stops at its
// largest value rather than wrap and, for a picture coloured by map, the colours of the hits of
// each pixel (16 bytes a pixel).
// A sink for Chain::Plot.

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "ifs/chain.hpp"
#include "ifs/palette.hpp"
#include "ifs/view.hpp"

namespace ifs {

// The sum of the colours of a pixel's hits. The sums hold the first kColorHits hits; later
// ones, which a chain spreads like the earlier, no longer change the mean.
struct ColorSum {
  std::uint32_t hits, r, g, b;
};
inline constexpr std::uint32_t kColorHits = 1u << 24;  // 255 * 2^24 still fits 32 bits

class DensityPicture {
 public:
  // Throws Error when coloured by map with more than kMaxColorPixels pixels.
  DensityPicture(const View& view, bool color_by_map);
  // For a caller that places each hit in its sample itself, with Hit.
  DensityPicture(const SampleGrid& grid, bool color_by_map);

  // Only for a picture made with a view.
  void operator()(Point p, std::size_t map) {
    std::uint32_t column, row;
    if (view_->Locate(p, column, row)) Hit(column, row, map);
  }
  void Hit(std::uint32_t column, std::uint32_t row, std::size_t map) {
    std::uint32_t& count = counts_[grid_.SampleIndex(column, row)];
    count += count != std::numeric_limits<std::uint32_t>::max();
    if (!colors_.empty()) AddColor(colors_[grid_.PixelIndex(column, row)], map);
  }

  // The same, for sinks on several threads drawing into one picture at once. The counts come out
  // the same in any order of the hits; the colours only while no pixel reaches kColorHits hits.
  void PlotShared(Point p, std::size_t map) {
    std::uint32_t column, row;
    if (view_->Locate(p, column, row)) HitShared(column, row, map);
  }
  void HitShared(std::uint32_t column, std::uint32_t row, std::size_t map) {
    Increment(counts_[grid_.SampleIndex(column, row)], std::numeric_limits<std::uint32_t>::max());
    if (colors_.empty()) return;
    ColorSum& sum = colors_[grid_.PixelIndex(column, row)];
    if (!Increment(sum.hits, kColorHits)) return;
    const Rgb color = MapColor(map);
    std::atomic_ref(sum.r).fetch_add(color.r, std::memory_order_relaxed);
    std::atomic_ref(sum.g).fetch_add(color.g, std::memory_order_relaxed);
    std::atomic_ref(sum.b).fetch_add(color.b, std::memory_order_relaxed);
  }

  // A picture of the same samples, view and colouring with no hits, to be drawn apart (on
  // another thread) and added to this one.
  DensityPicture Blank() const;
  // The bytes the counts and colours of such a picture take.
  std::size_t Bytes() const {
    return counts_.size() * sizeof(std::uint32_t) + colors_.size() * sizeof(ColorSum);
  }
  // Adds the hits of a blank picture drawn apart, as if drawn here: the counts stop at their
  // largest value, whatever the order of the additions; the colours are the same in any order
  // only while no pixel reaches kColorHits hits.
  void Add(const DensityPicture& part);

  const SampleGrid& Grid() const { return grid_; }
  std::span<const std::uint32_t> Counts() const { return counts_; }
  bool ColoredByMap() const { return !colors_.empty(); }
  std::span<const ColorSum> Colors() const { return colors_; }  // a pixel each, or none

 private:
  static void AddColor(ColorSum& sum, std::size_t map) {
    if (sum.hits == kColorHits) return;
    const Rgb color = MapColor(map);
    ++sum.hits, sum.r += color.r, sum.g += color.g, sum.b += color.b;
  }

  // Adds one to `value` unless it is `limit` already; whether it did.
  static bool Increment(std::uint32_t& value, std::uint32_t limit) {
    std::atomic_ref shared(value);
    std::uint32_t seen = shared.load(std::memory_order_relaxed);
    do {
      if (seen == limit) return false;
    } while (!shared.compare_exchange_weak(seen, seen + 1, std::memory_order_relaxed));
    return true;
  }

  SampleGrid grid_;
  std::optional<View> view_;
  std::vector<std::uint32_t> counts_;
  std::vector<ColorSum> colors_;
};

}  // namespace ifs
