// The PNG writer against pictures whose pixels and best filtering are known: every pixel reads
// back, the filters are taken only where they make the file smaller, and no file is larger than
// the rows compressed unfiltered by zlib at its default level, computed here independently.

#include "render/png_writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "harness/files.hpp"
#include "tools/png_file.hpp"

namespace render {
namespace {

// A synthetic picture: each channel of each pixel given by a function of the pixel.
class FunctionRows final : public PixelRows {
 public:
  using Channel = std::function<std::uint16_t(std::int32_t x, std::int32_t y, int c)>;
  // The channel function must be pure: reading back, filter bounds and repeated writes each call
  // it again for the same pixels and rely on getting the same values.
  FunctionRows(std::int32_t width, std::int32_t height, int channels, int depth, Channel channel)
      : width_(width),
        height_(height),
        channels_(channels),
        depth_(depth),
        channel_(std::move(channel)) {}
  std::int32_t Width() const override { return width_; }
  std::int32_t Height() const override { return height_; }
  int Channels() const override { return channels_; }
  int Depth() const override { return depth_; }
  // Writes pixels x to x + count - 1 of row y with their channels interleaved, so out needs room
  // for count × channels × depth / 8 bytes. Nothing checks the range against the width.
  void ReadPixels(std::int32_t y, std::int32_t x, std::int32_t count,
                  std::uint8_t* out) const override {
    for (std::int32_t i = x; i < x + count; ++i) {
      for (int c = 0; c < channels_; ++c) {
        const std::uint16_t v = channel_(i, y, c);
        // PNG stores 16-bit samples high byte first: 0x1234 becomes 0x12, 0x34. At depth 8 only
        // the low byte goes out, while Values() keeps the whole number, so an 8-bit picture's
        // function must stay within 0 to 255.
        if (depth_ == 16) *out++ = static_cast<std::uint8_t>(v >> 8);
        *out++ = static_cast<std::uint8_t>(v & 0xFF);
      }
    }
  }
  // Row by row, then by column, then by channel, the order in which the values read back from the
  // file are compared.
  std::vector<std::uint16_t> Values() const {
    std::vector<std::uint16_t> values;
    for (std::int32_t y = 0; y < height_; ++y) {
      for (std::int32_t x = 0; x < width_; ++x) {
        for (int c = 0; c < channels_; ++c) values.push_back(channel_(x, y, c));
      }
    }
    return values;
  }
  // The rows, each behind the filter byte "none".
  std::vector<std::uint8_t> Unfiltered() const {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width_) * PixelBytes());
    for (std::int32_t y = 0; y < height_; ++y) {
      bytes.push_back(0);
      ReadPixels(y, 0, width_, row.data());
      bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
  }

 private:
  std::int32_t width_, height_;
  int channels_, depth_;
  Channel channel_;
};

// The IDAT chunks of a PNG hold one zlib stream cut in pieces, so it can only be decompressed once
// joined.
struct Chunks {
  std::string idat;  // the image data of every IDAT chunk, joined
  std::vector<std::string> texts;
};

// Walks the chunks from byte 8, just past the signature. Each is a 4-byte length, a 4-byte type,
// the data and a 4-byte checksum, hence 12 + size to the next: a header chunk of 13 bytes at 8
// leads to 33. The checksums are not looked at.
Chunks ChunksOf(const std::string& png) {
  Chunks chunks;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    // Through an unsigned byte, because a plain char may be negative from 0x80 up and would spoil
    // the length.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(png[i]); };
    const std::size_t size = std::size_t{byte(at)} << 24 | std::size_t{byte(at + 1)} << 16 |
                             std::size_t{byte(at + 2)} << 8 | byte(at + 3);
    const std::string type = png.substr(at + 4, 4);
    if (type == "IDAT") chunks.idat += png.substr(at + 8, size);
    if (type == "tEXt") chunks.texts.push_back(png.substr(at + 8, size));
    at += 12 + size;
  }
  return chunks;
}

// The filter byte of every row of the image data.
std::set<int> FiltersOf(const std::string& idat, const PixelRows& picture) {
  // The exact size of the raw rows, each with one filter byte in front: 300 x 200 in 8-bit RGB
  // gives 200 × 901 = 180200. uncompress fails if the stream holds more, and otherwise sets size
  // to what it wrote.
  uLongf size = static_cast<uLongf>(picture.Height()) *
                (1 + static_cast<uLongf>(picture.Width()) * picture.PixelBytes());
  std::vector<std::uint8_t> raw(size);
  EXPECT_EQ(uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()),
            Z_OK);
  std::set<int> filters;
  for (std::size_t at = 0; at < size; at += 1 + picture.Width() * picture.PixelBytes()) {
    filters.insert(raw[at]);
  }
  return filters;
}

std::size_t DefaultCompressedSize(const std::vector<std::uint8_t>& bytes) {
  // The worst case for this input, so the buffer cannot be too small; compress2 then replaces it
  // with the real length.
  uLongf size = compressBound(bytes.size());
  std::vector<std::uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, bytes.data(), bytes.size(), Z_DEFAULT_COMPRESSION), Z_OK);
  return size;
}

class PngWriter : public ::testing::Test {
 protected:
  // Every call truncates and rewrites the same file, so a caller must read one picture before
  // writing the next. The checks are EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  std::string Write(const PixelRows& picture, const std::vector<PngText>& texts = {}) {
    const std::string path = scratch_.Path("picture.png");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    std::uint64_t last_progress = 0;
    EXPECT_EQ(WritePng(fd, picture, texts, [&](std::uint64_t rows) { last_progress = rows; }), "");
    close(fd);
    EXPECT_EQ(last_progress, static_cast<std::uint64_t>(picture.Height()));
    return path;
  }
  harness::ScratchFolder scratch_{"png-writer-"};
};

TEST_F(PngWriter, WritesEveryPixelFilteredOnlyWhereThatIsSmaller) {
  // A few dots on black compress best unfiltered; smooth ramps with the differences of adaptive
  // filters. The large ones take the sample's way; the widest rows go a piece at a time.
  const auto dots = [](std::int32_t x, std::int32_t y, int c) -> std::uint16_t {
    // Row 0 of the 1500-wide picture has dots only at x = 0 and 997, with channels 60, 100 and
    // 140.
    return (x * 7 + y * 13) % 997 == 0 ? static_cast<std::uint16_t>(60 + 40 * c) : 0;
  };
  const auto ramp = [](std::int32_t x, std::int32_t y, int c) -> std::uint16_t {
    // Neighbours in a row differ by a constant c + 1, modulo 256 as PNG filters subtract, so a
    // filtered row becomes almost uniform.
    return static_cast<std::uint16_t>((x * (c + 1) + y * 3) % 256);
  };
  const auto deep_ramp = [](std::int32_t x, std::int32_t y, int c) -> std::uint16_t {
    return static_cast<std::uint16_t>((x * 97 * (c + 1) + y * 211) % 65536);
  };
  const struct {
    const char* name;
    FunctionRows picture;
    bool filtered;
  } cases[] = {
      {"dots", {300, 200, 3, 8, dots}, false},
      {"ramp", {300, 200, 3, 8, ramp}, true},
      {"large dots", {1500, 1200, 3, 8, dots}, false},
      {"large ramp", {1500, 1200, 3, 8, ramp}, true},
      {"16-bit RGBA ramp", {300, 200, 4, 16, deep_ramp}, true},
      {"wide ramp", {400000, 2, 3, 8, ramp}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.picture, {{"Comment", "drawn here"}});
    const auto png = fern_render_test::ReadPng(path);
    // ASSERT, since the lines below dereference the result.
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, static_cast<std::uint32_t>(c.picture.Width()));
    EXPECT_EQ(png->bit_depth, c.picture.Depth());
    EXPECT_EQ(png->channels, c.picture.Channels());
    // Compared inside EXPECT_TRUE, so that a mismatch does not print the values, 5.4 million for a
    // large picture.
    EXPECT_TRUE(png->values == c.picture.Values());
    EXPECT_EQ(png->texts.at("Comment"), "drawn here");

    const std::string bytes = harness::ReadFile(path);
    const Chunks chunks = ChunksOf(bytes);
    const std::set<int> filters = FiltersOf(chunks.idat, c.picture);
    // True as soon as one row has a filter other than 0; an unfiltered case needs 0 on every row.
    EXPECT_EQ(filters != std::set<int>{0}, c.filtered);
    EXPECT_LE(chunks.idat.size(), DefaultCompressedSize(c.picture.Unfiltered()));
    // A second write must give the same bytes. It overwrites the first file, which was read into
    // bytes above.
    EXPECT_EQ(harness::ReadFile(Write(c.picture, {{"Comment", "drawn here"}})), bytes);
  }
}

TEST_F(PngWriter, AFailedWriteSaysWhy) {
  const FunctionRows picture(100, 100, 3, 8, [](auto x, auto y, int) {
    return static_cast<std::uint16_t>((x ^ y) & 0xFF);
  });
  // Linux opens this device normally but fails every write with ENOSPC, whose message is the one
  // expected.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_EQ(WritePng(full, picture, {}, [](std::uint64_t) {}), "No space left on device");
  close(full);
}

}  // namespace
}  // namespace render
