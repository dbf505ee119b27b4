#include "render/png_writer.hpp"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "base/shown_text.hpp"

namespace render {

namespace {

// Large enough that system calls and calls into zlib cost nothing next to compressing, small
// enough not to count against the picture's memory.
constexpr std::size_t kPieceBytes = 256 * 1024;

class PngStream {
 public:
  explicit PngStream(int fd) : fd_(fd) {}

  bool ok() const { return error_ == 0; }
  int error() const { return error_; }

  void Chunk(std::string_view type, std::string_view data) {
    std::uint8_t head[8];
    PutBigEndian(head, static_cast<std::uint32_t>(data.size()));
    std::memcpy(head + 4, type.data(), 4);
    uLong crc = crc32(0, head + 4, 4);
    // zlib takes a null pointer, as an empty view may have, to ask for the initial value.
    if (!data.empty()) crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size());
    std::uint8_t tail[4];
    PutBigEndian(tail, static_cast<std::uint32_t>(crc));
    Write(head, sizeof head);
    Write(data.data(), data.size());
    Write(tail, sizeof tail);
  }

  void Write(const void* bytes, std::size_t size) {
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0 && ok()) {
      const ssize_t n = write(fd_, at, size);
      if (n < 0) {
        if (errno != EINTR) error_ = errno;
        continue;
      }
      at += n;
      size -= static_cast<std::size_t>(n);
    }
  }

  static void PutBigEndian(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  }

 private:
  int fd_;
  int error_ = 0;
};

// The picture's rows, each with the filter byte "none" in front, compressed into IDAT chunks.
class ImageData {
 public:
  explicit ImageData(PngStream& out) : out_(out), compressed_(new char[kPieceBytes]) {
    const int status =
        deflateInit2(&zlib_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    SetOutput();
  }
  ~ImageData() { deflateEnd(&zlib_); }
  ImageData(const ImageData&) = delete;
  ImageData& operator=(const ImageData&) = delete;

  void Compress(const std::uint8_t* bytes, std::size_t size, int flush) {
    zlib_.next_in = const_cast<Bytef*>(bytes);
    zlib_.avail_in = static_cast<uInt>(size);
    for (;;) {
      const int status = deflate(&zlib_, flush);
      if (status == Z_MEM_ERROR) throw std::bad_alloc();
      if (zlib_.avail_out == 0) {
        Emit();
        continue;
      }
      if (flush == Z_NO_FLUSH ? zlib_.avail_in == 0 : status == Z_STREAM_END) break;
    }
    if (flush == Z_FINISH) Emit();
  }

 private:
  void SetOutput() {
    zlib_.next_out = reinterpret_cast<Bytef*>(compressed_.get());
    zlib_.avail_out = static_cast<uInt>(kPieceBytes);
  }
  void Emit() {
    const std::size_t size = kPieceBytes - zlib_.avail_out;
    if (size > 0) out_.Chunk("IDAT", {compressed_.get(), size});
    SetOutput();
  }

  PngStream& out_;
  std::unique_ptr<char[]> compressed_;
  z_stream zlib_{};
};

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

void WriteText(PngStream& out, const PngText& t) {
  if (IsUtf8BeyondAscii(t.text)) {
    // Uncompressed, with no language tag and no translated keyword.
    out.Chunk("iTXt", t.keyword + std::string("\0\0\0\0\0", 5) + t.text);
  } else {
    out.Chunk("tEXt", t.keyword + '\0' + t.text);
  }
}

}  // namespace

std::string WritePng(int fd, const PixelRows& picture, const std::vector<PngText>& texts,
                     const std::function<void(std::uint64_t)>& progress) {
  PngStream out(fd);
  out.Write("\x89PNG\r\n\x1a\n", 8);
  const auto width = static_cast<std::uint32_t>(picture.Width());
  const auto height = static_cast<std::uint32_t>(picture.Height());
  const auto depth = static_cast<std::uint8_t>(picture.Depth());
  const std::uint8_t color_type = picture.Channels() == 4 ? /*RGBA*/ 6 : /*RGB*/ 2;
  std::uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 0, depth, color_type, 0, 0, /*not interlaced*/ 0};
  PngStream::PutBigEndian(header, width);
  PngStream::PutBigEndian(header + 4, height);
  out.Chunk("IHDR", {reinterpret_cast<const char*>(header), sizeof header});
  for (const PngText& t : texts) WriteText(out, t);

  // Whole rows while they fit in a piece, and a wide row in several pieces.
  const std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[kPieceBytes]);
  const std::size_t pixel_bytes = picture.PixelBytes();
  const std::size_t max_pixels = (kPieceBytes - 1) / pixel_bytes;
  ImageData data(out);
  std::size_t used = 0;
  for (std::int32_t y = 0; y < picture.Height() && out.ok(); ++y) {
    piece[used++] = 0;
    for (std::int32_t x = 0; x < picture.Width();) {
      const auto room =
          static_cast<std::int32_t>(std::min((kPieceBytes - used) / pixel_bytes, max_pixels));
      const std::int32_t count = std::min(picture.Width() - x, room);
      picture.ReadPixels(y, x, count, piece.get() + used);
      used += static_cast<std::size_t>(count) * pixel_bytes;
      x += count;
      if (kPieceBytes - used < pixel_bytes + 1) {
        data.Compress(piece.get(), used, Z_NO_FLUSH);
        used = 0;
        progress(static_cast<std::uint64_t>(x == picture.Width() ? y + 1 : y));
      }
    }
  }
  data.Compress(piece.get(), used, Z_FINISH);
  out.Chunk("IEND", {});
  if (!out.ok()) return std::strerror(out.error());
  progress(height);
  return {};
}

}  // namespace render
