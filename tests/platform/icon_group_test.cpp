// Decoding icon groups: PNG and DIB entries to top-down ARGB, and damaged or hostile groups
// failing cleanly.

#include "platform/icon_group.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low bytes of the value, lowest first, so 0x0102 in two bytes becomes 02 01. The size
// may be at most 4, or the shift would exceed the value's width.
void Put(Bytes& out, std::uint32_t v, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A DIB as icon files hold it; `argb` top row first, `transparent` marks AND-mask bits.
Bytes Dib(int width, int height, int bits, const std::vector<std::uint32_t>& argb,
          const std::vector<bool>& transparent) {
  Bytes dib;
  // The height is doubled because it counts the colour rows and the mask rows together. These
  // fields take 16 bytes, and the six zero words below complete the 40 the header declares.
  Put(dib, 40, 4), Put(dib, width, 4), Put(dib, 2 * height, 4), Put(dib, 1, 2), Put(dib, bits, 2);
  for (int i = 0; i < 6; ++i) Put(dib, 0, 4);
  // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which round up to 96,
  // or 12 bytes.
  const int row_bytes = (width * bits + 31) / 32 * 4;
  for (int y = height - 1; y >= 0; --y) {
    const std::size_t start = dib.size();
    // At 24 bits only three bytes are written, so the alpha byte is dropped.
    for (int x = 0; x < width; ++x) Put(dib, argb[y * width + x], bits / 8);
    dib.resize(start + row_bytes, 0);
  }
  const int mask_bytes = (width + 31) / 32 * 4;
  for (int y = height - 1; y >= 0; --y) {
    Bytes row(mask_bytes, 0);
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel has the highest bit of its byte: x = 2 sets 0x20.
      if (transparent[y * width + x]) row[x / 8] |= 0x80 >> (x % 8);
    }
    dib.insert(dib.end(), row.begin(), row.end());
  }
  return dib;
}

Bytes Png(int width, int height, const std::vector<std::uint32_t>& argb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width, image.height = height, image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // With no buffer this call only reports the size needed; the second one writes the picture.
  png_image_write_to_memory(&image, nullptr, &size, 0, argb.data(), 0, nullptr);
  Bytes png(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, argb.data(), 0, nullptr));
  png.resize(size);
  return png;
}

struct Entry {
  int listed_width, listed_height;
  Bytes data;
  // When 0, Ico appends the data and works out its offset. Any other value is written as it stands
  // and the data is left out, so an entry can point at another's bytes or past the end.
  std::uint32_t offset_override = 0;
};

Bytes Ico(const std::vector<Entry>& entries) {
  Bytes ico;
  Put(ico, 0, 2), Put(ico, 1, 2), Put(ico, static_cast<std::uint32_t>(entries.size()), 2);
  // Data starts after the 6-byte header and 16 bytes for each entry, at 54 for three entries. The
  // loop below that appends data must skip the same entries as this one, or the offsets no longer
  // fit.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (const Entry& e : entries) {
    ico.push_back(static_cast<std::uint8_t>(e.listed_width));
    ico.push_back(static_cast<std::uint8_t>(e.listed_height));
    Put(ico, 0, 2), Put(ico, 1, 2), Put(ico, 32, 2);
    Put(ico, static_cast<std::uint32_t>(e.data.size()), 4);
    Put(ico, e.offset_override != 0 ? e.offset_override : offset, 4);
    if (e.offset_override == 0) offset += static_cast<std::uint32_t>(e.data.size());
  }
  for (const Entry& e : entries) {
    if (e.offset_override == 0) ico.insert(ico.end(), e.data.begin(), e.data.end());
  }
  return ico;
}

// A 3 x 2 picture whose rows differ, so that a flipped or shifted decoding shows.
const std::vector<std::uint32_t> kPicture = {0xFF112233, 0x80445566, 0x00000000,
                                             0xFFFF0000, 0x0000FF00, 0xC00000FF};

Bytes SampleGroup() {
  std::vector<std::uint32_t> rgb = kPicture;
  for (auto& p : rgb) p &= 0xFFFFFF;
  return Ico({{3, 2, Png(3, 2, kPicture)},
              {3, 2, Dib(3, 2, 32, kPicture, std::vector<bool>(6, false))},
              {3, 2, Dib(3, 2, 24, rgb, {false, true, true, false, false, true})}});
}

TEST(IconGroup, DecodesPngAndDibEntriesTopRowFirst) {
  const std::vector<TIconImage> images = DecodeIconGroup(SampleGroup());
  ASSERT_EQ(images.size(), 3u);
  EXPECT_TRUE(images[0].png);
  EXPECT_EQ(images[0].pixels.size(), 6u);
  // PNG holds colours of transparent pixels as they are; compare where they show.
  for (std::size_t i = 0; i < 6; ++i) {
    // The top byte is alpha; a fully transparent pixel is skipped.
    if (kPicture[i] >> 24 != 0) {
      EXPECT_EQ(images[0].pixels[i], kPicture[i]) << i;
    }
  }
  EXPECT_FALSE(images[1].png);
  EXPECT_EQ(images[1].bit_count, 32);
  EXPECT_EQ(images[1].width, 3);
  EXPECT_EQ(images[1].height, 2);
  // The mask of this entry is all clear, yet its transparent pixels stay transparent: where there
  // is alpha, it decides.
  EXPECT_EQ(images[1].pixels, kPicture);
  // Without alpha, the mask decides: opaque where its bit is clear.
  EXPECT_EQ(images[2].bit_count, 24);
  EXPECT_EQ(images[2].pixels,
            (std::vector<std::uint32_t>{0xFF112233, 0, 0, 0xFFFF0000, 0xFF00FF00, 0}));
}

TEST(IconGroup, EveryTruncationFails) {
  const Bytes group = SampleGroup();
  for (std::size_t length = 0; length < group.size(); ++length) {
    // The last image's data ends the group, so even a cut of one byte leaves an entry reaching
    // past the end.
    EXPECT_THROW(DecodeIconGroup(std::span(group).first(length)), EInvalidIcon) << length;
  }
}

TEST(IconGroup, DamagedOrHostileGroupsFail) {
  const Bytes dib = Dib(3, 2, 32, kPicture, std::vector<bool>(6, false));
  const Bytes big = Dib(256, 256, 32, std::vector<std::uint32_t>(65536, 0xFF000000),
                        std::vector<bool>(65536, false));
  // The offset 6 + 16 * 200 = 3206 is where the first entry's data lands. The listed size 0 stands
  // for 256, so each entry has 65536 pixels; 128 of them, 8388608 pixels, are accepted and the
  // 129th is refused.
  std::vector<Entry> many(200, Entry{0, 0, big, 6 + 16 * 200});
  many[0].offset_override = 0;  // all entries share the first one's data
  Bytes damaged_png = Png(3, 2, kPicture);
  damaged_png[20] ^= 0xFF;  // inside the header chunk, so its checksum fails
  Bytes wide = dib;
  // The width is at byte 4, lowest byte first: 0x0186A0 is 100000.
  wide[4] = 0xA0, wide[5] = 0x86, wide[6] = 0x01;  // 100000 pixels wide
  Bytes palette = dib;
  // Byte 14 holds the bit count, after the header's size, width, height and planes.
  palette[14] = 8;
  struct Case {
    const char* what;
    Bytes group;
    const char* message;
  };
  const Case cases[] = {
      {"not an icon", Bytes{0, 0, 2, 0, 1, 0},
       "The icon group does not begin with an icon "
       "directory header."},
      {"no images", Bytes{0, 0, 1, 0, 0, 0}, "The icon group holds no images."},
      {"directory cut short", Bytes{0, 0, 1, 0, 2, 0, 16, 16},
       "The icon group's directory of 2 images is cut short."},
      {"data beyond the end", Ico({{3, 2, dib, 100000}}),
       "Icon image 1 cannot be decoded: its data lies outside the group."},
      {"damaged PNG", Ico({{3, 2, damaged_png}}), nullptr},
      {"listed size disagrees", Ico({{16, 16, dib}}),
       "Icon image 1 cannot be decoded: the directory lists it as 16 x 16 but it is 3 x 2."},
      {"absurd width", Ico({{0, 2, wide}}),
       "Icon image 1 cannot be decoded: its size 100000 x 2 is out of range."},
      {"palette image", Ico({{3, 2, palette}}),
       "Icon image 1 cannot be decoded: only uncompressed 24- and 32-bit bitmaps are "
       "supported."},
      {"shared data multiplied", Ico(many),
       "Icon image 129 cannot be decoded: the group holds too many pixels."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      DecodeIconGroup(c.group);
      ADD_FAILURE() << "decoded";
    } catch (const EInvalidIcon& error) {
      // The damaged PNG has no fixed message, as the detail in brackets may vary; only the
      // beginning is compared.
      if (c.message != nullptr) {
        EXPECT_STREQ(error.what(), c.message);
      } else {
        EXPECT_EQ(std::string(error.what())
                      .rfind("Icon image 1 cannot be decoded: its PNG data "
                             "is damaged (",
                             0),
                  0u)
            << error.what();
      }
    }
  }
}

}  // namespace
