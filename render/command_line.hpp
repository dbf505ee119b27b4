#pragma once
// The options of a render written back as a command line that draws the same picture again: every
// option that shapes the picture, in one order, each value in one form, the entry named even where
// the file has only one, and arguments quoted for a POSIX shell where they need it. A palette is
// named by its number, and its name follows at the end of the line as a shell's comment.

#include <cstdint>
#include <string>
#include <string_view>

#include "render/options.hpp"

namespace render {

// `identity.entry_name` is the name of the entry drawn, as the file has it; ignored without --ifs.
std::string CommandLine(const RenderOptions& options, const PictureIdentity& identity);

// `text` as one word of a POSIX shell: unchanged if it needs no quoting, else in single quotes.
std::string ShellWord(std::string_view text);

}  // namespace render
