#pragma once
// User text (a file name, an argument) made safe to repeat in a message on a terminal.

#include <string>
#include <string_view>

namespace fern_render {

// `text` in double quotes; '"' and '\' get a backslash, and every byte that could drive a terminal
// becomes \xHH: C0 (0x00-0x1F), DEL, C1 as a raw byte (0x80-0x9F) or as UTF-8 (U+0080-U+009F),
// and any other byte outside well-formed UTF-8. Other UTF-8 text passes unchanged.
std::string Quoted(std::string_view text);

}  // namespace fern_render
