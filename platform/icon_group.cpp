/*
 * Turns the bytes of an icon group into plain pixel images. DecodeIconGroup checks the directory,
 * cuts out each entry's bytes and chooses a decoder by their first bytes; both decoders deliver
 * the same top-down ARGB layout. One Budget runs through all entries, so the limit on pixels holds
 * for the group as a whole. A bad entry abandons the group through Fail instead of being skipped.
 */
#include "platform/icon_group.hpp"

#include <png.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// Larger than any icon a window manager shows, small enough that hostile sizes cost little.
constexpr std::uint64_t kMaxSide = 1024;
// Eight images of 1024 x 1024 use this up exactly, at 32 MiB of decoded pixels; one more pixel
// fails.
constexpr std::uint64_t kMaxTotalPixels = 8 * 1024 * 1024;

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Entries count from 0 in the code and from 1 in the message.
[[noreturn]] void Fail(std::size_t entry, const std::string& problem) {
  throw EInvalidIcon("Icon image " + std::to_string(entry + 1) + " cannot be decoded: " + problem +
                     ".");
}

// Reads a little-endian number: the bytes 20 01 (hex) give 0x0120, or 288. Nothing is checked
// here, so the caller must have made sure that `size` bytes, at most 4, lie at `at`.
std::uint32_t Little(std::span<const std::uint8_t> b, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = 0; i < size; ++i) v |= std::uint32_t{b[at + static_cast<std::size_t>(i)]} << (8 * i);
  return v;
}

class Budget {
 public:
  // The sides are checked before they are multiplied, which keeps the product within 1024 * 1024.
  // Decoders call this before they allocate pixels, so an oversized claim costs no memory.
  void Take(std::size_t entry, std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
      Fail(entry, "its size " + std::to_string(width) + " x " + std::to_string(height) +
                      " is out of range");
    }
    used_ += width * height;
    if (used_ > kMaxTotalPixels) Fail(entry, "the group holds too many pixels");
  }

 private:
  std::uint64_t used_ = 0;
};

TIconImage DecodePng(std::span<const std::uint8_t> data, std::size_t entry, Budget& budget) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
    const std::string message = image.message;
    png_image_free(&image);
    Fail(entry, "its PNG data is damaged (" + message + ")");
  }
  // libpng already holds reader state at this point, so an exception from the budget has to
  // release it on the way out.
  try {
    budget.Take(entry, image.width, image.height);
  } catch (...) {
    png_image_free(&image);
    throw;
  }
  // Must be set before PNG_IMAGE_SIZE, which works out the buffer size from it: 4 bytes a pixel,
  // so 1024 for 16 x 16.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  // On success libpng releases its reader state itself, so the normal path has no png_image_free.
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    Fail(entry, "its PNG data is damaged (" + message + ")");
  }
  TIconImage result;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.png = true;
  result.bit_count = 32;
  result.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (std::size_t i = 0; i < result.pixels.size(); ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    // Bytes come as R, G, B, A: 11 22 33 44 (hex) becomes 0x44112233.
    result.pixels[i] =
        std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  }
  return result;
}

// A DIB of 24 or 32 bits per pixel, rows bottom up, twice the image height (colour, then mask).
TIconImage DecodeDib(std::span<const std::uint8_t> data, std::size_t entry, Budget& budget) {
  // Covers all the fixed offsets read below, the last of which ends at byte 36.
  if (data.size() < 40) Fail(entry, "its bitmap header is cut short");
  const std::uint32_t header_size = Little(data, 0, 4);
  const auto width = static_cast<std::int32_t>(Little(data, 4, 4));
  const auto double_height = static_cast<std::int32_t>(Little(data, 8, 4));
  const std::uint32_t bit_count = Little(data, 14, 2);
  const std::uint32_t compression = Little(data, 16, 4);
  const std::uint32_t palette_size = Little(data, 32, 4);
  if (header_size < 40 || header_size > data.size()) {
    Fail(entry, "its bitmap header size " + std::to_string(header_size) + " is out of range");
  }
  if (width <= 0 || double_height <= 0 || double_height % 2 != 0) {
    Fail(entry, "its bitmap size is out of range");
  }
  const auto height = static_cast<std::uint64_t>(double_height / 2);
  // Also bounds width and height for the offset arithmetic that follows.
  budget.Take(entry, static_cast<std::uint64_t>(width), height);
  if ((bit_count != 32 && bit_count != 24) || compression != 0) {
    Fail(entry, "only uncompressed 24- and 32-bit bitmaps are supported");
  }
  const std::uint64_t w = static_cast<std::uint64_t>(width);
  // Rows are padded to whole 32-bit words. At width 17, a 24-bit row has 408 bits and takes 52
  // bytes, and a mask row takes 4.
  const std::uint64_t colour_row = (w * bit_count + 31) / 32 * 4;
  const std::uint64_t mask_row = (w + 31) / 32 * 4;
  // Computed in 64 bits because the palette size is an unchecked 32-bit value, which times 4 could
  // wrap.
  const std::uint64_t colour_start = std::uint64_t{header_size} + std::uint64_t{palette_size} * 4;
  const std::uint64_t mask_start = colour_start + colour_row * height;
  // A 32-bit image carries its own alpha, so some writers leave the mask out.
  const bool has_mask = mask_start + mask_row * height <= data.size();
  // The first test also proves that every colour row is in bounds. A 32 x 32 image at 32 bits with
  // a 40-byte header and no palette needs 4136 bytes, or 4264 with its mask.
  if (mask_start > data.size() || (!has_mask && bit_count != 32)) {
    Fail(entry, "its bitmap data is cut short");
  }

  TIconImage result;
  result.width = width;
  result.height = static_cast<int>(height);
  result.bit_count = static_cast<int>(bit_count);
  result.pixels.resize(static_cast<std::size_t>(w * height));
  bool any_alpha = false;
  for (std::uint64_t y = 0; y < height; ++y) {
    const std::uint64_t row = colour_start + (height - 1 - y) * colour_row;
    for (std::uint64_t x = 0; x < w; ++x) {
      const std::uint8_t* p = &data[static_cast<std::size_t>(row + x * bit_count / 8)];
      const std::uint32_t alpha = bit_count == 32 ? p[3] : 0;
      // One pixel with alpha is enough to make the whole image ignore its mask. At 24 bits this
      // stays false, so the mask always decides.
      any_alpha |= alpha != 0;
      result.pixels[static_cast<std::size_t>(y * w + x)] =
          alpha << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
  }
  // Without alpha the AND mask says what is transparent.
  if (!any_alpha) {
    for (std::uint64_t y = 0; y < height; ++y) {
      const std::uint64_t row = mask_start + (height - 1 - y) * mask_row;
      for (std::uint64_t x = 0; x < w; ++x) {
        // The leftmost pixel is the highest bit: x = 10 tests 0x20 in the row's second byte.
        // Without a mask every pixel becomes opaque.
        const bool transparent =
            has_mask && (data[static_cast<std::size_t>(row + x / 8)] & (0x80 >> (x % 8))) != 0;
        auto& pixel = result.pixels[static_cast<std::size_t>(y * w + x)];
        pixel = transparent ? 0 : pixel | 0xFF000000u;
      }
    }
  }
  return result;
}

}  // namespace

std::vector<TIconImage> DecodeIconGroup(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 6 || Little(bytes, 0, 2) != 0 || Little(bytes, 2, 2) != 1) {
    throw EInvalidIcon("The icon group does not begin with an icon directory header.");
  }
  const std::size_t count = Little(bytes, 4, 2);
  if (count == 0) throw EInvalidIcon("The icon group holds no images.");
  // The count has 16 bits, so the product stays small; past this check every directory record can
  // be read.
  if (bytes.size() < 6 + 16 * count) {
    throw EInvalidIcon("The icon group's directory of " + std::to_string(count) +
                       " images is cut short.");
  }
  Budget budget;
  std::vector<TIconImage> images;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + 16 * i;
    const std::uint64_t size = Little(bytes, at + 8, 4);
    const std::uint64_t offset = Little(bytes, at + 12, 4);
    // Testing the offset first keeps the subtraction from going below zero.
    if (offset > bytes.size() || size > bytes.size() - offset) {
      Fail(i, "its data lies outside the group");
    }
    const auto data =
        bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
    // Data shorter than the signature goes to DecodeDib, whose header check rejects it.
    const bool png = data.size() >= sizeof kPngSignature &&
                     std::equal(std::begin(kPngSignature), std::end(kPngSignature), data.begin());
    TIconImage image = png ? DecodePng(data, i, budget) : DecodeDib(data, i, budget);
    // The directory's size bytes, 0 standing for 256 or more, must agree with the image.
    const auto agrees = [](std::uint8_t listed, int actual) {
      // A listed 48 accepts only 48, while 0 accepts 256 and 512 but not 255.
      return listed == 0 ? actual >= 256 : actual == listed;
    };
    if (!agrees(bytes[at], image.width) || !agrees(bytes[at + 1], image.height)) {
      Fail(i, "the directory lists it as " + std::to_string(bytes[at]) + " x " +
                  std::to_string(bytes[at + 1]) + " but it is " + std::to_string(image.width) +
                  " x " + std::to_string(image.height));
    }
    images.push_back(std::move(image));
  }
  return images;
}
