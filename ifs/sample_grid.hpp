#pragma once
// The samples of a picture of width x height pixels, each pixel split into supersample x
// supersample samples; samples and pixels are numbered row by row from the top left.

#include <cstddef>
#include <cstdint>

namespace ifs {

class SampleGrid {
 public:
  // Throws Error unless the size is at least 1 x 1, the supersampling 1 to kMaxSupersample and
  // the samples at most kMaxSamples.
  SampleGrid(std::uint32_t width, std::uint32_t height, std::uint32_t supersample);

  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }
  std::uint32_t Supersample() const { return supersample_; }
  std::uint32_t Columns() const { return width_ * supersample_; }
  std::uint32_t Rows() const { return height_ * supersample_; }
  std::size_t Samples() const { return std::size_t{Columns()} * Rows(); }
  std::size_t Pixels() const { return std::size_t{width_} * height_; }

  std::size_t SampleIndex(std::uint32_t column, std::uint32_t row) const {
    return std::size_t{row} * Columns() + column;
  }
  std::size_t PixelIndex(std::uint32_t column, std::uint32_t row) const {
    return std::size_t{row / supersample_} * width_ + column / supersample_;
  }

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  std::uint32_t supersample_;
};

}  // namespace ifs
