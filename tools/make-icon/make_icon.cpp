// make-icon OUTDIR: draws the application icon, a small fern by our own renderer on a dark
// rounded square, and writes OUTDIR/icon/fern-SIZE.png for each size and OUTDIR/MAINICON.ico
// with all of them (256 as PNG, the rest as 32-bit DIBs with an AND mask). Its outputs are
// committed; the build does not run it.

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fern/memory_canvas.hpp"
#include "fern/press.hpp"

namespace {

constexpr std::array<int, 6> kSizes = {256, 128, 64, 48, 32, 16};

// The fern as the program draws it at the designed paint box size, with many more points so that
// the frond is solid enough to survive shrinking to 16 pixels.
constexpr int kSourceWidth = 624;
constexpr int kSourceHeight = 592;
constexpr std::uint64_t kSourcePoints = 4'000'000;
constexpr std::uint32_t kSourceSeed = 1;

struct Rgba {
  double r, g, b, a;
};

class FernMask {
 public:
  FernMask() : canvas_(kSourceWidth, kSourceHeight) {
    fern::PressFern(canvas_, kSourceWidth, kSourceHeight, kSourceSeed, kSourcePoints);
    left_ = kSourceWidth, top_ = kSourceHeight, right_ = 0, bottom_ = 0;
    for (int y = 0; y < kSourceHeight; ++y) {
      for (int x = 0; x < kSourceWidth; ++x) {
        if (!At(x, y)) continue;
        left_ = std::min(left_, x), right_ = std::max(right_, x + 1);
        top_ = std::min(top_, y), bottom_ = std::max(bottom_, y + 1);
      }
    }
  }
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < kSourceWidth && y < kSourceHeight &&
           canvas_.PixelAt(x, y) == fern::kFernColor;
  }
  int left_, top_, right_, bottom_;  // the bounding box of the fern's pixels

 private:
  fern::MemoryCanvas canvas_;
};

bool InsideRoundedSquare(double x, double y, double size, double radius) {
  const double cx = std::clamp(x, radius, size - radius);
  const double cy = std::clamp(y, radius, size - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// One icon image, RGBA bytes, top row first, not premultiplied.
std::vector<std::uint8_t> DrawIcon(const FernMask& mask, int size) {
  const double fern_height = 0.84 * size;
  const double scale = fern_height / (mask.bottom_ - mask.top_);
  const double fern_width = scale * (mask.right_ - mask.left_);
  const double offset_x = (size - fern_width) / 2, offset_y = (size - fern_height) / 2;
  const double radius = 0.2 * size;
  const int samples = size <= 64 ? 16 : 8;
  // Small icons take a bolder frond, or the leaflets fade into the background.
  const double boost = size <= 32 ? 1.8 : size <= 64 ? 1.4 : 1.15;

  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      int inside = 0, fern_hits = 0;
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          const double x = px + (sx + 0.5) / samples, y = py + (sy + 0.5) / samples;
          if (!InsideRoundedSquare(x, y, size, radius)) continue;
          ++inside;
          const int mx = mask.left_ + static_cast<int>(std::floor((x - offset_x) / scale));
          const int my = mask.top_ + static_cast<int>(std::floor((y - offset_y) / scale));
          fern_hits += mask.At(mx, my);
        }
      }
      const double alpha = static_cast<double>(inside) / (samples * samples);
      const double cover = inside == 0 ? 0 : std::min(1.0, boost * fern_hits / inside);
      // A deep green-black, lighter at the top, behind the fern colour.
      const double t = (py + 0.5) / size;
      const Rgba background{18 - 12 * t, 52 - 38 * t, 44 - 32 * t, 1};
      const Rgba fern{0, 255, 150, 1};
      const std::size_t i = (static_cast<std::size_t>(py) * size + px) * 4;
      rgba[i + 0] =
          static_cast<std::uint8_t>(std::lround(background.r + (fern.r - background.r) * cover));
      rgba[i + 1] =
          static_cast<std::uint8_t>(std::lround(background.g + (fern.g - background.g) * cover));
      rgba[i + 2] =
          static_cast<std::uint8_t>(std::lround(background.b + (fern.b - background.b) * cover));
      rgba[i + 3] = static_cast<std::uint8_t>(std::lround(255 * alpha));
      if (rgba[i + 3] == 0) rgba[i + 0] = rgba[i + 1] = rgba[i + 2] = 0;
    }
  }
  return rgba;
}

std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& rgba, int size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t length = 0;
  if (!png_image_write_to_memory(&image, nullptr, &length, 0, rgba.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("cannot encode PNG: ") + image.message);
  }
  std::vector<std::uint8_t> png(length);
  if (!png_image_write_to_memory(&image, png.data(), &length, 0, rgba.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("cannot encode PNG: ") + image.message);
  }
  png.resize(length);
  return png;
}

void PutLittle(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A 32-bit DIB as icon files hold it: the header with twice the height (colour plus mask), the
// BGRA rows bottom up, then the 1-bit AND mask rows bottom up, each padded to 32 bits.
std::vector<std::uint8_t> EncodeDib(const std::vector<std::uint8_t>& rgba, int size) {
  const int mask_row = (size + 31) / 32 * 4;
  std::vector<std::uint8_t> dib;
  PutLittle(dib, 40, 4);
  PutLittle(dib, static_cast<std::uint32_t>(size), 4);
  PutLittle(dib, static_cast<std::uint32_t>(2 * size), 4);
  PutLittle(dib, 1, 2);   // planes
  PutLittle(dib, 32, 2);  // bits per pixel
  PutLittle(dib, 0, 4);   // uncompressed
  PutLittle(dib, static_cast<std::uint32_t>(size * size * 4 + mask_row * size), 4);
  for (int i = 0; i < 4; ++i) PutLittle(dib, 0, 4);  // resolution, palette counts
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * size + x) * 4;
      dib.insert(dib.end(), {rgba[i + 2], rgba[i + 1], rgba[i + 0], rgba[i + 3]});
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(mask_row), 0);
    for (int x = 0; x < size; ++x) {
      if (rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3] == 0) {
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    dib.insert(dib.end(), row.begin(), row.end());
  }
  return dib;
}

std::vector<std::uint8_t> EncodeIco(const std::vector<std::vector<std::uint8_t>>& images) {
  std::vector<std::uint8_t> ico;
  PutLittle(ico, 0, 2);  // reserved
  PutLittle(ico, 1, 2);  // an icon, not a cursor
  PutLittle(ico, static_cast<std::uint32_t>(images.size()), 2);
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t k = 0; k < images.size(); ++k) {
    const int size = kSizes[k];
    ico.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));  // 0 stands for 256
    ico.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
    ico.push_back(0);      // no palette
    ico.push_back(0);      // reserved
    PutLittle(ico, 1, 2);  // planes
    PutLittle(ico, 32, 2);
    PutLittle(ico, static_cast<std::uint32_t>(images[k].size()), 4);
    PutLittle(ico, offset, 4);
    offset += static_cast<std::uint32_t>(images[k].size());
  }
  for (const auto& image : images) ico.insert(ico.end(), image.begin(), image.end());
  return ico;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-icon OUTDIR\n";
    return 2;
  }
  try {
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out / "icon");
    const FernMask mask;
    std::vector<std::vector<std::uint8_t>> entries;
    for (const int size : kSizes) {
      const std::vector<std::uint8_t> rgba = DrawIcon(mask, size);
      const std::vector<std::uint8_t> png = EncodePng(rgba, size);
      WriteFile(out / "icon" / ("fern-" + std::to_string(size) + ".png"), png);
      entries.push_back(size == 256 ? png : EncodeDib(rgba, size));
    }
    WriteFile(out / "MAINICON.ico", EncodeIco(entries));
  } catch (const std::exception& error) {
    std::cerr << "make-icon: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
