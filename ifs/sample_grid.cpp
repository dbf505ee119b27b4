/*
 * Refuses sizes that are empty, supersampled out of range or too large, so a grid once built has
 * at least one sample and at most kMaxSamples.
 */
#include "ifs/sample_grid.hpp"

#include <string>

#include "ifs/error.hpp"
#include "ifs/limits.hpp"

namespace ifs {

SampleGrid::SampleGrid(std::uint32_t width, std::uint32_t height, std::uint32_t supersample)
    : width_(width), height_(height), supersample_(supersample) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width == 0 || height == 0) throw Error("a picture of " + size + " pixels is empty");
  if (supersample == 0 || supersample > kMaxSupersample) {
    throw Error("a supersampling of " + std::to_string(supersample) + " is outside 1 to " +
                std::to_string(kMaxSupersample));
  }
  // In 64 bits: width and height are 32-bit, so the product of the four cannot wrap.
  const auto k = std::uint64_t{supersample};
  // Widened before multiplying: in 32 bits 65536 x 65536 would wrap to 0 and pass the limit.
  const std::uint64_t samples = std::uint64_t{width} * height;
  // The first test short-circuits, so k * k multiplies a count already within kMaxSamples.
  if (samples > kMaxSamples || samples * k * k > kMaxSamples) {
    throw Error("a picture of " + size + " pixels at " + std::to_string(k) + " x " +
                std::to_string(k) + " samples a pixel is larger than the limit of " +
                std::to_string(kMaxSamples) + " samples");
  }
}

}  // namespace ifs
