#pragma once
// Writes an indexed canvas as an 8-bit RGB PNG, with text chunks, to an open file. No time stamp
// is stored, so the same picture always gives the same bytes.

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/fern-render/indexed_canvas.hpp"

namespace fern_render {

struct PngText {
  std::string keyword;  // 1 to 79 printable Latin-1 characters
  std::string text;
};

// Returns an empty string on success, otherwise one sentence naming the failure. Before each row
// it calls keep_going with the number of rows written so far, and stops, as a failure, once that
// returns false.
std::string WritePng(std::FILE* file, const IndexedCanvas& canvas,
                     const std::vector<PngText>& texts,
                     const std::function<bool(std::int32_t)>& keep_going);

}  // namespace fern_render
