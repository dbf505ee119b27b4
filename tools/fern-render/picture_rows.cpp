/*
 * Turns a drawn picture into PixelRows by the kind the variant holds. Point and hit-count pictures
 * go through a shader built from the options, which produces pixels as rows are read; a canvas
 * instead has its palette colours mapped to 16-bit channel values.
 */
#include "tools/fern-render/picture_rows.hpp"

#include "fern/color.hpp"
#include "ifs/shader.hpp"

namespace fern_render {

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
  void ReadPixels(std::int32_t y, std::int32_t x, std::int32_t count,
                  std::uint8_t* out) const override {
    const auto n = static_cast<std::uint32_t>(count);
    // The span covers count pixels of PixelBytes() each, so `out` must have room for that many
    // bytes.
    shader_.Pixels(static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x), n,
                   {out, n * PixelBytes()});
  }

 private:
  ifs::Shader shader_;
};

// Widens 8 bits to 16 by repeating the byte, so both ends of the range are kept: 0 stays 0, 128
// becomes 32896 and 255 becomes 65535.
std::uint16_t Wide(std::uint8_t channel) {
  return static_cast<std::uint16_t>(channel * 257);
}

}  // namespace

std::unique_ptr<PixelRows> RowsOf(const Picture& picture, const RenderOptions& options) {
  const ifs::Shading shading{options.color, options.background, options.transparent, options.depth,
                             options.gamma};
  if (const auto* canvas = std::get_if<IndexedCanvas>(&picture)) {
    // A press draws the fern's colour over black; as a shaded points picture, where transparent
    // keeps the colour and makes the background's alpha 0.
    const ifs::Rgb fg = options.color;
    const ifs::Rgb bg = options.transparent ? fg : options.background;
    return std::make_unique<IndexedCanvasRows>(
        *canvas, options.transparent ? 4 : 3, options.depth, [&](fern::Color color) {
          // The last value is alpha: full for the fern's colour, 0 for every other colour on the
          // canvas.
          if (color == fern::kFernColor)
            return ChannelValues{Wide(fg.r), Wide(fg.g), Wide(fg.b), 65535};
          return ChannelValues{Wide(bg.r), Wide(bg.g), Wide(bg.b), 0};
        });
  }
  if (const auto* points = std::get_if<ifs::PointsPicture>(&picture)) {
    return std::make_unique<ShadedRows>(*points, shading);
  }
  // The two checks above leave only this alternative, so std::get finds it.
  return std::make_unique<ShadedRows>(std::get<ifs::DensityPicture>(picture), shading);
}

}  // namespace fern_render
