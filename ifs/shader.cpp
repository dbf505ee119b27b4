/*
 * Turns a picture's samples into the bytes of its pixels. Both constructors keep views of the
 * picture's data and check the shading; Row and Pixels then check the requested range and pass it
 * to ShadeRow. That averages the samples of each pixel, and ShadePixel picks the colour and blends
 * it, leaving rounding and byte layout to Put. The output pointer is passed by reference, so each
 * Put moves it on for the next.
 */
#include "ifs/shader.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ifs/error.hpp"

namespace ifs {
namespace {

int CheckedDepth(int depth) {
  if (depth != 8 && depth != 16) {
    throw Error("a depth of " + std::to_string(depth) + " bits is neither 8 nor 16");
  }
  return depth;
}

}  // namespace

Shader::Shader(const DensityPicture& picture, const Shading& shading)
    : grid_(picture.Grid()),
      shading_(shading),
      samples_(picture.Counts()),
      colors_(picture.Colors()),
      points_(false),
      brightness_(std::in_place, picture.Counts(), shading.gamma, shading.exposure) {
  CheckedDepth(shading.depth);
}

// No brightness_ is built here; points_ must be true so that SampleBrightness never dereferences
// it.
Shader::Shader(const PointsPicture& picture, const Shading& shading)
    : grid_(picture.Grid()), shading_(shading), samples_(picture.Lit()), points_(true) {
  CheckedDepth(shading.depth);
  // The same checks as a density picture's, so that no shading is taken that one would refuse.
  Brightness(std::span<const std::uint32_t>{}, shading.gamma, shading.exposure);
}

void Shader::Row(std::uint32_t y, std::span<std::uint8_t> out) const {
  Pixels(y, 0, Width(), out);
}

void Shader::Pixels(std::uint32_t y, std::uint32_t x, std::uint32_t count,
                    std::span<std::uint8_t> out) const {
  const std::size_t bytes = std::size_t{count} * Channels() * (Depth() / 8);
  // x is tested before Width() - x is formed: with x = 10 and a width of 8 the unsigned difference
  // would wrap and let the range through.
  if (y >= Height() || x > Width() || count > Width() - x || out.size() < bytes) {
    throw Error("pixels " + std::to_string(x) + " to " + std::to_string(x + count) + " of row " +
                std::to_string(y) + " are outside the picture or their buffer too small");
  }
  std::visit([&](auto samples) { ShadeRow(samples, y, x, count, out.data()); }, samples_);
}

void Shader::Put(std::uint8_t*& out, double value16) const {
  const auto value = static_cast<std::uint32_t>(std::clamp(std::nearbyint(value16), 0.0, 65535.0));
  // Adding 128, half of 257, rounds to nearest: 51400 gives 51528 / 257 = 200, and 65535 gives
  // 255.
  if (shading_.depth == 16) {
    *out++ = static_cast<std::uint8_t>(value >> 8);
    *out++ = static_cast<std::uint8_t>(value & 0xFF);
  } else {
    *out++ = static_cast<std::uint8_t>((value + 128) / 257);
  }
}

template <class Count>
void Shader::ShadeRow(std::span<const Count> samples, std::uint32_t y, std::uint32_t first,
                      std::uint32_t count, std::uint8_t* out) const {
  const std::uint32_t k = grid_.Supersample();
  const double per_pixel = static_cast<double>(k) * k;
  // A pixel no hit reached is the same bytes wherever it lies: worked out once, and copied.
  std::uint8_t unlit[8];
  std::uint8_t* unlit_end = unlit;
  // At most 4 channels of 2 bytes, which just fill the 8 bytes of unlit.
  ShadePixel(unlit_end, 0.0, nullptr);
  const auto unlit_bytes = static_cast<std::size_t>(unlit_end - unlit);
  for (std::uint32_t x = first; x < first + count; ++x) {
    // In a fixed order, so that the sum is the same on every run.
    double sum = 0;
    for (std::uint32_t row = y * k; row < (y + 1) * k; ++row) {
      for (std::uint32_t column = x * k; column < (x + 1) * k; ++column) {
        sum += SampleBrightness(samples[grid_.SampleIndex(column, row)]);
      }
    }
    const ColorSum* hits = colors_.empty() ? nullptr : &colors_[std::size_t{y} * Width() + x];
    // A pixel with hits is still shaded at zero brightness, since a transparent picture stores its
    // hit colour even where alpha is 0.
    if (sum == 0 && (hits == nullptr || hits->hits == 0)) {
      std::memcpy(out, unlit, unlit_bytes);
      out += unlit_bytes;
      continue;
    }
    ShadePixel(out, sum / per_pixel, hits);
  }
}

void Shader::ShadePixel(std::uint8_t*& out, double brightness, const ColorSum* hits) const {
  Rgb chosen = shading_.color;
  if (shading_.palette) {
    // Needs a brightness of 0 to 1 to stay within the 256 entries; 0.5 gives 127.5, which rounds
    // to entry 128.
    chosen = (*shading_.palette)[static_cast<std::size_t>(std::nearbyint(255 * brightness))];
  }
  double color[3] = {257.0 * chosen.r, 257.0 * chosen.g, 257.0 * chosen.b};
  if (hits != nullptr && hits->hits > 0) {
    // The sums are of 8-bit channels: two hits with r adding up to 300 give 257 * 300 / 2 = 38550.
    const auto n = static_cast<double>(hits->hits);
    color[0] = 257.0 * static_cast<double>(hits->r) / n;
    color[1] = 257.0 * static_cast<double>(hits->g) / n;
    color[2] = 257.0 * static_cast<double>(hits->b) / n;
  }
  if (shading_.transparent) {
    for (const double channel : color) Put(out, channel);
    Put(out, 65535.0 * brightness);
  } else {
    const Rgb bg = shading_.background;
    const double back[3] = {257.0 * bg.r, 257.0 * bg.g, 257.0 * bg.b};
    // From black to a channel of 65535, a brightness of 0.25 gives 16383.75, stored as 16384 or,
    // in 8 bits, 64.
    for (int c = 0; c < 3; ++c) Put(out, back[c] + (color[c] - back[c]) * brightness);
  }
}

}  // namespace ifs
