#pragma once
// Outside text made safe to show in a message: every byte that could drive a terminal becomes
// \xNN (C0, DEL, C1 as a raw byte or as UTF-8, any byte outside well-formed UTF-8), and so does
// the backslash itself, so a file name or a token from a file cannot drive the terminal that
// shows the message. Other UTF-8 text passes unchanged.

#include <string>
#include <string_view>

namespace ifs {

std::string Printable(std::string_view text);

// Whether Printable leaves `text` as it is, but for backslashes.
bool IsPrintable(std::string_view text);

}  // namespace ifs
