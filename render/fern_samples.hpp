#pragma once
// The program's own fern drawn into the samples of a density picture. A point falls in the pixel
// that a press plots it at (the press's table, geometry and rounding), and within that pixel in
// the one of its K x K samples that its exact position falls in, the pixel being the unit square
// centred on the pixel's position. With one sample a pixel the hits are the press's pixels.

#include <cstddef>
#include <cstdint>

#include "base/random_real.hpp"
#include "fern/drawing_geometry.hpp"
#include "fern/fern_iteration.hpp"
#include "ifs/sample_grid.hpp"

namespace render {

class FernSamples {
 public:
  FernSamples(const fern::DrawingGeometry& geometry, const ifs::SampleGrid& grid)
      : geometry_(geometry), grid_(grid) {}

  // The sample `p` falls in; false when its pixel is outside the picture.
  bool Locate(fern::FernPoint p, std::uint32_t& column, std::uint32_t& row) const {
    const fern::PixelPosition pixel = geometry_.PixelFor(p);
    if (static_cast<std::uint32_t>(pixel.x) >= grid_.Width() ||
        static_cast<std::uint32_t>(pixel.y) >= grid_.Height()) {
      return false;
    }
    const std::uint32_t k = grid_.Supersample();
    if (k == 1) {
      column = static_cast<std::uint32_t>(pixel.x);
      row = static_cast<std::uint32_t>(pixel.y);
      return true;
    }
    const long double x = geometry_.scale * static_cast<long double>(p.x);
    const long double y = geometry_.scale * static_cast<long double>(p.y);
    column = static_cast<std::uint32_t>(pixel.x) * k + Within(x - RoundHalfEven(x), k);
    // Rows grow downward, y upward.
    row = static_cast<std::uint32_t>(pixel.y) * k + Within(RoundHalfEven(y) - y, k);
    return true;
  }

 private:
  static long double RoundHalfEven(long double v) {
    return static_cast<long double>(fern::DrawingGeometry::RoundHalfEven(v));
  }
  // Which of k equal parts of [-1/2, 1/2] the offset from the pixel's centre falls in; an offset
  // of exactly a half, where the press rounded to the even neighbour, belongs to the edge sample.
  static std::uint32_t Within(long double offset, std::uint32_t k) {
    const long double part = (offset + 0.5L) * k;
    if (!(part > 0)) return 0;
    if (part >= k) return k - 1;
    return static_cast<std::uint32_t>(part);
  }

  fern::DrawingGeometry geometry_;
  ifs::SampleGrid grid_;
};

// The fern's chain as a press runs it, from its start point with every point plotted, handing each
// point with the index of the map that made it (0 to 3) to a sink.
class FernPointChain {
 public:
  explicit FernPointChain(std::uint32_t seed) : random_(seed) {}

  template <class Sink>
  void Plot(std::uint64_t points, Sink& sink) {
    fern::FernPoint point = point_;
    for (std::uint64_t i = 0; i < points; ++i) {
      const double r = random_.Next();
      point = fern::NextFernPoint(point, r);
      sink(point, static_cast<std::size_t>(fern::FernMapFor(r) - 1));
    }
    point_ = point;
  }

 private:
  base::RandomReal random_;
  fern::FernPoint point_ = fern::kFernStart;
};

}  // namespace render
