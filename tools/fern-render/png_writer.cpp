#include "tools/fern-render/png_writer.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>

namespace fern_render {

namespace {

struct ErrorState {
  std::jmp_buf jump;
  char message[200];
};

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  std::longjmp(state->jump, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Everything between setjmp and a longjmp out of libpng is plain data owned by the caller, so the
// jump skips no destructor.
bool WriteRows(png_structp png, png_infop info, ErrorState& state, std::FILE* file,
               const IndexedCanvas& canvas, std::vector<png_text>& texts, png_bytep row,
               const std::function<bool(std::int32_t)>& keep_going, bool& stopped) {
  if (setjmp(state.jump)) return false;
  png_init_io(png, file);
  // libpng refuses rows wider or pictures taller than a million pixels unless told otherwise.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  const auto width = static_cast<png_uint_32>(canvas.Width());
  const auto height = static_cast<png_uint_32>(canvas.Height());
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Unfiltered rows compress this sparse picture better than the adaptive filters, in less time,
  // and spare libpng's extra row buffers, which matter for very wide pictures.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
  png_write_info(png, info);

  std::uint8_t rgb[256][3];
  for (std::size_t i = 0; i < 256; ++i) {
    const fern::Color c = canvas.Palette()[i];
    rgb[i][0] = fern::RedOf(c);
    rgb[i][1] = fern::GreenOf(c);
    rgb[i][2] = fern::BlueOf(c);
  }
  for (std::int32_t y = 0; y < canvas.Height(); ++y) {
    if (!keep_going(y)) {
      stopped = true;
      return false;
    }
    png_bytep out = row;
    for (const PaletteIndex index : canvas.Row(y)) {
      std::memcpy(out, rgb[static_cast<std::uint8_t>(index)], 3);
      out += 3;
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

std::string WritePng(std::FILE* file, const IndexedCanvas& canvas,
                     const std::vector<PngText>& texts,
                     const std::function<bool(std::int32_t)>& keep_going) {
  ErrorState state{};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (png == nullptr) return "cannot start the PNG encoder.";
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return "cannot start the PNG encoder.";
  }
  std::vector<png_text> chunks(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
    chunks[i].key = const_cast<char*>(texts[i].keyword.c_str());
    chunks[i].text = const_cast<char*>(texts[i].text.c_str());
    chunks[i].text_length = texts[i].text.size();
  }
  std::vector<png_byte> row(static_cast<std::size_t>(canvas.Width()) * 3);
  bool stopped = false;
  const bool written =
      WriteRows(png, info, state, file, canvas, chunks, row.data(), keep_going, stopped);
  png_destroy_write_struct(&png, &info);
  if (written) return {};
  if (stopped) return "interrupted.";
  return std::string("the PNG encoder failed: ") + state.message + ".";
}

}  // namespace fern_render
