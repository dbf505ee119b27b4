/*
 * Decodes a PNG file through libpng into a PngFile, so that tests can look at its header fields,
 * samples and texts. ReadPng owns the file handle, the libpng structs and the row buffer, and
 * Decode does the reading. An error inside Decode jumps back to its start and ends as an empty
 * result.
 */
#include "png_file.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace fern_render_test {

namespace {

// libpng requires that an error handler does not return, hence the jump to the setjmp in Decode.
void OnError(png_structp png, png_const_charp) {
  std::longjmp(png_jmpbuf(png), 1);
}
void OnWarning(png_structp, png_const_charp) {}

// No object with a destructor lives between setjmp and a longjmp out of libpng.
bool Decode(png_structp png, png_infop info, std::FILE* file, PngFile& out,
            std::vector<std::uint8_t>& row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  // libpng's default limits would reject very wide or tall images.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.bit_depth = png_get_bit_depth(png, info);
  out.color_type = png_get_color_type(png, info);
  out.channels = png_get_channels(png, info);
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  row.resize(row_bytes);
  const bool wide = out.bit_depth == 16;
  for (std::uint32_t y = 0; y < out.height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (std::size_t i = 0; i < row_bytes; i += wide ? 2 : 1) {
      // PNG stores 16-bit samples high byte first: 0x12, 0x34 becomes 0x1234. Below 8 bits, a
      // value is a whole packed byte.
      out.values.push_back(wide ? static_cast<std::uint16_t>(row[i] << 8 | row[i + 1]) : row[i]);
    }
    if (out.bit_depth == 8 && out.color_type == PNG_COLOR_TYPE_RGB) {
      out.rgb.insert(out.rgb.end(), row.begin(), row.end());
    }
  }
  // Text chunks may follow the image data, so read to the end before asking for them.
  png_read_end(png, info);
  png_textp texts = nullptr;
  const int count = png_get_text(png, info, &texts, nullptr);
  for (int i = 0; i < count; ++i) {
    // For iTXt, libpng puts the length in itxt_length and leaves text_length at 0. A repeated key
    // keeps its last text.
    out.texts[texts[i].key] = std::string(
        texts[i].text, texts[i].itxt_length > 0 ? texts[i].itxt_length : texts[i].text_length);
    out.text_chunks[texts[i].key] =
        texts[i].compression >= PNG_ITXT_COMPRESSION_NONE ? "iTXt" : "tEXt";
  }
  return true;
}

}  // namespace

std::optional<PngFile> ReadPng(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  png_infop info = png_create_info_struct(png);
  std::optional<PngFile> result(std::in_place);
  std::vector<std::uint8_t> row;
  // Drops whatever was decoded before the error.
  if (!Decode(png, info, file, *result, row)) result.reset();
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return result;
}

}  // namespace fern_render_test
