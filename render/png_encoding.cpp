#include "render/png_encoding.hpp"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

#include "base/shown_text.hpp"

namespace render {

namespace {

// Large enough that calls into zlib and the sink cost nothing next to compressing: the size of
// each IDAT chunk, too.
constexpr std::size_t kCompressedPieceBytes = 256 * 1024;
// Progress is told about this often.
constexpr std::size_t kProgressBytes = 256 * 1024;

// What libpng's callbacks need; libpng reports its errors by a long jump, so this is the only
// state that outlives one.
struct Callbacks {
  PngSink* sink = nullptr;
  bool out_of_memory = false;
  char message[160] = {};
};

png_voidp Allocate(png_structp png, png_alloc_size_t size) {
  void* memory = std::malloc(size);
  if (memory == nullptr) static_cast<Callbacks*>(png_get_mem_ptr(png))->out_of_memory = true;
  return memory;
}

void Free(png_structp, png_voidp memory) {
  std::free(memory);
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* callbacks = static_cast<Callbacks*>(png_get_error_ptr(png));
  std::strncpy(callbacks->message, message, sizeof callbacks->message - 1);
  png_longjmp(png, 1);
}

// The warnings are about what libpng writes from our own choices, which the tests pin.
void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep bytes, png_size_t size) {
  static_cast<Callbacks*>(png_get_io_ptr(png))->sink->Put(bytes, size);
}

void OnFlush(png_structp) {}

// Whether `text` holds a character beyond ASCII in well-formed UTF-8 and no byte outside it: text
// that tEXt, which is Latin-1, would show wrongly. Other bytes beyond ASCII are taken as Latin-1.
bool IsUtf8BeyondAscii(std::string_view text) {
  bool beyond_ascii = false;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<std::uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = base::Utf8SequenceLength(text.substr(i));
    if (length == 0) return false;
    beyond_ascii = true;
    i += length;
  }
  return beyond_ascii;
}

// zlib's state for rows compressed a piece at a time, and the piece of the row and of the
// compressed stream it works on.
struct PieceCompression {
  z_stream zlib{};
  bool started = false;
  bool out_of_memory = false;
  std::unique_ptr<std::uint8_t[]> raw;
  std::unique_ptr<std::uint8_t[]> compressed;
  ~PieceCompression() {
    if (started) deflateEnd(&zlib);
  }
};

// libpng's settings for unfiltered image data: the default level, window and memory, the default
// strategy, chunks of kCompressedPieceBytes.
void StartPieces(PieceCompression& pieces) {
  pieces.raw.reset(new std::uint8_t[kCompressedPieceBytes]);
  pieces.compressed.reset(new std::uint8_t[kCompressedPieceBytes]);
  const int status =
      deflateInit2(&pieces.zlib, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  if (status != Z_OK) throw std::bad_alloc();
  pieces.started = true;
}

// Compresses `size` bytes (or finishes the stream), writing every full piece as an IDAT chunk.
// False when zlib runs out of memory.
bool Deflate(png_structp png, PieceCompression& pieces, const std::uint8_t* bytes, std::size_t size,
             int flush) {
  z_stream& zlib = pieces.zlib;
  zlib.next_in = const_cast<Bytef*>(bytes);
  zlib.avail_in = static_cast<uInt>(size);
  for (;;) {
    if (zlib.avail_out == 0) {
      if (zlib.next_out != nullptr) {
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), pieces.compressed.get(),
                        kCompressedPieceBytes);
      }
      zlib.next_out = pieces.compressed.get();
      zlib.avail_out = static_cast<uInt>(kCompressedPieceBytes);
    }
    const int status = deflate(&zlib, flush);
    if (status == Z_MEM_ERROR) {
      pieces.out_of_memory = true;
      return false;
    }
    if (zlib.avail_out == 0) continue;
    if (flush == Z_NO_FLUSH ? zlib.avail_in == 0 : status == Z_STREAM_END) break;
  }
  if (flush == Z_FINISH) {
    const std::size_t left = kCompressedPieceBytes - zlib.avail_out;
    if (left > 0) {
      png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), pieces.compressed.get(),
                      left);
    }
  }
  return true;
}

// The rows, each with the filter byte "none" in front, a piece at a time, then the end chunk.
// False when zlib runs out of memory.
bool WriteRowsInPieces(png_structp png, const PixelRows& picture, PieceCompression& pieces,
                       PngSink& sink, const std::function<void(std::uint64_t)>& progress) {
  std::uint8_t* const raw = pieces.raw.get();
  const std::size_t pixel_bytes = picture.PixelBytes();
  const std::size_t max_pixels = (kCompressedPieceBytes - 1) / pixel_bytes;
  std::size_t used = 0;
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    if (sink.Failed()) return true;
    raw[used++] = 0;
    for (std::int32_t x = 0; x < picture.Width();) {
      const auto room = static_cast<std::int32_t>(
          std::min((kCompressedPieceBytes - used) / pixel_bytes, max_pixels));
      const std::int32_t count = std::min(picture.Width() - x, room);
      picture.ReadPixels(y, x, count, raw + used);
      used += static_cast<std::size_t>(count) * pixel_bytes;
      x += count;
      if (kCompressedPieceBytes - used < pixel_bytes + 1) {
        if (!Deflate(png, pieces, raw, used, Z_NO_FLUSH)) return false;
        used = 0;
        progress(static_cast<std::uint64_t>(x == picture.Width() ? y + 1 : y));
      }
    }
  }
  if (!Deflate(png, pieces, raw, used, Z_FINISH)) return false;
  png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  return true;
}

struct WriteStruct {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteStruct() { png_destroy_write_struct(&png, &info); }
};

// Everything libpng is asked to do, in the one frame its long jump returns to. Nothing here or
// below may need a destructor, since a long jump would skip it. False when libpng or zlib gave up.
bool Encode(png_structp png, png_infop info, const PixelRows& picture, png_textp texts,
            int text_count, PngFilters filters, std::uint8_t* row, PieceCompression* pieces,
            PngSink& sink, const std::function<void(std::uint64_t)>& progress) {
  if (setjmp(png_jmpbuf(png))) return false;
  // libpng's own limits are for reading files of unknown origin; ours keep pictures in bounds.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_set_compression_buffer_size(png, kCompressedPieceBytes);
  png_set_filter(png, PNG_FILTER_TYPE_BASE,
                 filters == PngFilters::kNone ? PNG_FILTER_NONE : PNG_ALL_FILTERS);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width()),
               static_cast<png_uint_32>(picture.Height()), picture.Depth(),
               picture.Channels() == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (text_count > 0) png_set_text(png, info, texts, text_count);
  png_write_info(png, info);
  sink.HeaderEnds();
  if (pieces != nullptr) return WriteRowsInPieces(png, picture, *pieces, sink, progress);
  const std::size_t row_bytes = static_cast<std::size_t>(picture.Width()) * picture.PixelBytes();
  const std::size_t rows_a_report = std::max<std::size_t>(1, kProgressBytes / row_bytes);
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    if (sink.Failed()) return true;
    picture.ReadPixels(y, 0, picture.Width(), row);
    png_write_row(png, row);
    if ((static_cast<std::size_t>(y) + 1) % rows_a_report == 0) {
      progress(static_cast<std::uint64_t>(y) + 1);
    }
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

void EncodePng(const PixelRows& picture, const std::vector<PngText>& texts, PngFilters filters,
               PngSink& sink, const std::function<void(std::uint64_t)>& progress) {
  Callbacks callbacks;
  callbacks.sink = &sink;
  WriteStruct write;
  write.png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &callbacks, OnError, OnWarning,
                                        &callbacks, Allocate, Free);
  if (write.png == nullptr) throw std::bad_alloc();
  write.info = png_create_info_struct(write.png);
  if (write.info == nullptr) throw std::bad_alloc();
  png_set_write_fn(write.png, &callbacks, OnWrite, OnFlush);

  // libpng copies the texts as it takes them; these only have to last until then.
  std::vector<png_text> png_texts(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    png_text& t = png_texts[i];
    const bool utf8 = IsUtf8BeyondAscii(texts[i].text);
    // Uncompressed, and for iTXt with no language tag and no translated keyword.
    t.compression = utf8 ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_NONE;
    t.key = const_cast<char*>(texts[i].keyword.c_str());
    t.text = const_cast<char*>(texts[i].text.c_str());
    t.text_length = utf8 ? 0 : texts[i].text.size();
    t.itxt_length = utf8 ? texts[i].text.size() : 0;
    t.lang = nullptr;
    t.lang_key = nullptr;
  }
  const std::size_t row_bytes = static_cast<std::size_t>(picture.Width()) * picture.PixelBytes();
  std::unique_ptr<std::uint8_t[]> row;
  PieceCompression pieces;
  if (row_bytes > kWholeRowBytes) {
    StartPieces(pieces);
  } else {
    row.reset(new std::uint8_t[row_bytes]);
  }
  if (!Encode(write.png, write.info, picture, png_texts.data(), static_cast<int>(png_texts.size()),
              filters, row.get(), pieces.started ? &pieces : nullptr, sink, progress)) {
    if (callbacks.out_of_memory || pieces.out_of_memory) throw std::bad_alloc();
    throw std::logic_error(std::string("libpng cannot write the picture: ") + callbacks.message);
  }
}

}  // namespace render
