#pragma once
// Writes a picture as a PNG to a file descriptor with libpng, unfiltered or with adaptive filters,
// whichever is smaller: sparse pictures compress best unfiltered, dense ones often filtered. The
// filters are taken only where the whole picture, encoded both ways side by side, is smaller with
// them, so no file is larger than the unfiltered one; a large picture is first tried on a sample
// of its rows, and written unfiltered straight away where the sample is no smaller filtered.
// Pictures whose rows are wider than kWholeRowBytes are only written unfiltered, a piece of a row
// at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/pixel_rows.hpp"
#include "render/png_encoding.hpp"

namespace render {

// Returns an empty string on success, otherwise why a write failed (strerror's text). The
// signature, header and texts are written at once; the image data once the smaller encoding is
// known. Calls `progress` with the number of rows encoded so far, every few hundred kilobytes.
// Throws std::bad_alloc when memory runs out.
std::string WritePng(int fd, const PixelRows& picture, const std::vector<PngText>& texts,
                     const std::function<void(std::uint64_t)>& progress);

}  // namespace render
