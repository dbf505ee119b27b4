#pragma once
// One picture encoded as a PNG by libpng, row by row, into a sink of bytes: RGB or RGBA of 8 or
// 16 bits a channel, text chunks after the header, no time stamp, so that the same picture and
// filters always give the same bytes. libpng holds a whole row several times over; rows wider than
// kWholeRowBytes are compressed by zlib a piece at a time instead, unfiltered, into the IDAT
// chunks that libpng writes, with the bytes libpng's own unfiltered encoding would give.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/pixel_rows.hpp"

namespace render {

struct PngText {
  std::string keyword;  // 1 to 79 printable Latin-1 characters
  std::string text;     // plain ASCII or other Latin-1 goes into tEXt, other UTF-8 into iTXt
};

inline constexpr std::size_t kWholeRowBytes = std::size_t{1} << 20;

// kNone: every row as it is. kAdaptive: libpng's choice of filter for each row (the one whose
// bytes sum smallest as signed differences), which dense pictures compress best with.
enum class PngFilters { kNone, kAdaptive };

// Where the encoded bytes go. HeaderEnds() comes once, after the signature, the header and the
// texts; the image data and the end follow.
class PngSink {
 public:
  virtual ~PngSink() = default;
  virtual void Put(const std::uint8_t* bytes, std::size_t size) = 0;
  virtual void HeaderEnds() {}
  // Once true, encoding ends early: what is left would be lost anyway.
  virtual bool Failed() const { return false; }
};

// Calls `progress` with the number of rows encoded so far, every few hundred kilobytes of them.
// Rows wider than kWholeRowBytes are written unfiltered whatever `filters` asks. Throws
// std::bad_alloc when memory runs out.
void EncodePng(const PixelRows& picture, const std::vector<PngText>& texts, PngFilters filters,
               PngSink& sink, const std::function<void(std::uint64_t)>& progress);

}  // namespace render
