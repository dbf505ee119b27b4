#pragma once
// The pixels of a picture, a row at a time, so that a writer can pull them in bounded pieces.
// A pixel's brightness b is the mean of its samples' (a visited sample of a points picture is 1,
// a density sample's is Brightness's); its colour is the mean colour of its hits where the
// picture is coloured by them, else the palette's entry at round(255 b) where there is a palette,
// else the one colour; value = background + (colour - background) * b, in 16 bits rounded half
// to even; an 8-bit value is the 16-bit one divided by 257, rounded.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "ifs/brightness.hpp"
#include "ifs/density_picture.hpp"
#include "ifs/points_picture.hpp"
#include "ifs/rgb.hpp"

namespace ifs {

struct Shading {
  Rgb color{0, 255, 150};
  Rgb background{0, 0, 0};
  bool transparent = false;  // RGBA: the colour, with alpha the brightness
  int depth = 8;             // bits a channel: 8 or 16
  double gamma = 2.2;        // of the density; a visited sample of a points picture is 1
  double exposure = 1;       // of the density
  std::optional<std::array<Rgb, 256>> palette = std::nullopt;  // colours by brightness
};

// Reads the picture it was made from, which must outlive it.
class Shader {
 public:
  // Throws Error for a depth, gamma or exposure out of range.
  Shader(const DensityPicture& picture, const Shading& shading);
  Shader(const PointsPicture& picture, const Shading& shading);

  std::uint32_t Width() const { return grid_.Width(); }
  std::uint32_t Height() const { return grid_.Height(); }
  int Channels() const { return shading_.transparent ? 4 : 3; }
  int Depth() const { return shading_.depth; }
  std::size_t RowBytes() const { return std::size_t{Width()} * Channels() * (Depth() / 8); }

  // Row y, counted from the top, into the first RowBytes() bytes of `out`, laid out as PNG lays
  // out a row: R G B (A) a pixel, 16-bit channels most significant byte first.
  void Row(std::uint32_t y, std::span<std::uint8_t> out) const;
  // The `count` pixels of row y from column x on, in the same layout, for a writer that holds
  // only a piece of a wide row.
  void Pixels(std::uint32_t y, std::uint32_t x, std::uint32_t count,
              std::span<std::uint8_t> out) const;

 private:
  template <class Count>
  void ShadeRow(std::span<const Count> samples, std::uint32_t y, std::uint32_t first,
                std::uint32_t count, std::uint8_t* out) const;
  double SampleBrightness(std::uint32_t count) const {
    return points_ ? (count != 0 ? 1.0 : 0.0) : (*brightness_)(count);
  }
  // A pixel at `brightness`, the mean colour of its hits where given and it has any.
  void ShadePixel(std::uint8_t*& out, double brightness, const ColorSum* hits) const;
  void Put(std::uint8_t*& out, double value16) const;

  SampleGrid grid_;
  Shading shading_;
  std::variant<std::span<const std::uint32_t>, std::span<const std::uint8_t>> samples_;
  std::span<const ColorSum> colors_;
  bool points_;
  std::optional<Brightness> brightness_;  // for a density picture
};

}  // namespace ifs
