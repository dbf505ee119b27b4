#pragma once
// The classic definition format: entries `NAME {` numbers `}`, `(3D)` in any case after the
// name for a 3D entry, `;` comments to the end of a line anywhere, numbers in decimal forms
// separated by blanks, commas or line ends, 7 a 2D map (a b c d e f p) and 13 a 3D map.

#include <string_view>
#include <vector>

#include "ifs/entry.hpp"

namespace ifs {

// The entries of `text`, in file order, each number the nearest 80-bit extended value. Throws
// Error "FILE:LINE: message" naming what was expected; `file_name` is only used in messages.
std::vector<Entry> ParseDefinitionFile(std::string_view text, std::string_view file_name);

}  // namespace ifs
