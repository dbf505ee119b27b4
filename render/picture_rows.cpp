/*
 * Gives the PNG writer one row interface over a picture of any kind. Points and density pictures
 * go through the shader, which is asked for the pixels at each read. A canvas holds palette
 * indices, so its 256 colours are turned into output bytes once, on construction, and a read only
 * copies them. RowsOf chooses between the two by the alternative the picture holds.
 */
#include "render/picture_rows.hpp"

#include <array>
#include <cstring>
#include <functional>

#include "fern/color.hpp"

namespace render {

namespace {

class ShadedRows final : public PixelRows {
 public:
  ShadedRows(const ifs::DensityPicture& picture, const ifs::Shading& shading)
      : shader_(picture, shading) {}
  ShadedRows(const ifs::PointsPicture& picture, const ifs::Shading& shading)
      : shader_(picture, shading) {}

  std::int32_t Width() const override { return static_cast<std::int32_t>(shader_.Width()); }
  std::int32_t Height() const override { return static_cast<std::int32_t>(shader_.Height()); }
  int Channels() const override { return shader_.Channels(); }
  int Depth() const override { return shader_.Depth(); }
  // y, x and count must not be negative, since the casts to unsigned would make them huge. `out`
  // needs room for count * PixelBytes() bytes, the length handed to the shader.
  void ReadPixels(std::int32_t y, std::int32_t x, std::int32_t count,
                  std::uint8_t* out) const override {
    const auto n = static_cast<std::uint32_t>(count);
    shader_.Pixels(static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x), n,
                   {out, n * PixelBytes()});
  }

 private:
  ifs::Shader shader_;
};

// 16-bit red, green, blue and alpha.
using ChannelValues = std::array<std::uint16_t, 4>;

// A canvas's pixels as rows, each colour of its palette written as `shade` gives it.
class CanvasRows final : public PixelRows {
 public:
  // `shade` is called only in here and not kept, so it may refer to the caller's locals; the
  // canvas is kept by reference.
  CanvasRows(const fern::IndexedCanvas& canvas, int channels, int depth,
             const std::function<ChannelValues(fern::Color)>& shade)
      : canvas_(canvas), channels_(channels), depth_(depth) {
    for (std::size_t i = 0; i < 256; ++i) {
      const ChannelValues values = shade(canvas.ColorsOfPixels().Palette()[i]);
      std::uint8_t* out = bytes_[i];
      for (int c = 0; c < channels; ++c) {
        // At 8 bits, adding 128 before dividing by 257 rounds to the nearest and undoes Wide
        // exactly: 150 becomes 38550, and 38678 / 257 gives 150 again.
        if (depth == 16) {
          *out++ = static_cast<std::uint8_t>(values[c] >> 8);
          *out++ = static_cast<std::uint8_t>(values[c] & 0xFF);
        } else {
          *out++ = static_cast<std::uint8_t>((values[c] + 128) / 257);
        }
      }
    }
  }
  std::int32_t Width() const override { return canvas_.Width(); }
  std::int32_t Height() const override { return canvas_.Height(); }
  int Channels() const override { return channels_; }
  int Depth() const override { return depth_; }
  void ReadPixels(std::int32_t y, std::int32_t x, std::int32_t count,
                  std::uint8_t* out) const override {
    const std::size_t size = PixelBytes();
    for (const fern::PaletteIndex index :
         canvas_.Row(y).subspan(static_cast<std::size_t>(x), static_cast<std::size_t>(count))) {
      std::memcpy(out, bytes_[static_cast<std::uint8_t>(index)], size);
      out += size;
    }
  }

 private:
  const fern::IndexedCanvas& canvas_;
  int channels_;
  int depth_;
  // Eight bytes hold the largest pixel, four channels of 16 bits; only the first PixelBytes() of a
  // row are filled and copied.
  std::uint8_t bytes_[256][8];
};

// Multiplying by 257 repeats the byte in both halves, so the ends of the range meet: 0 stays 0 and
// 255 becomes 65535.
std::uint16_t Wide(std::uint8_t channel) {
  return static_cast<std::uint16_t>(channel * 257);
}

}  // namespace

std::unique_ptr<PixelRows> RowsOf(const Picture& picture, const ifs::Shading& shading) {
  if (const auto* canvas = std::get_if<fern::IndexedCanvas>(&picture)) {
    // A press draws the fern's colour over black; as a shaded points picture, where transparent
    // keeps the colour and makes the background's alpha 0.
    const ifs::Rgb fg = shading.color;
    const ifs::Rgb bg = shading.transparent ? fg : shading.background;
    return std::make_unique<CanvasRows>(
        *canvas, shading.transparent ? 4 : 3, shading.depth, [&](fern::Color color) {
          if (color == fern::kFernColor)
            return ChannelValues{Wide(fg.r), Wide(fg.g), Wide(fg.b), 65535};
          // Without transparency there are three channels, and this alpha of 0 is never written.
          return ChannelValues{Wide(bg.r), Wide(bg.g), Wide(bg.b), 0};
        });
  }
  if (const auto* points = std::get_if<ifs::PointsPicture>(&picture)) {
    return std::make_unique<ShadedRows>(*points, shading);
  }
  return std::make_unique<ShadedRows>(std::get<ifs::DensityPicture>(picture), shading);
}

}  // namespace render
