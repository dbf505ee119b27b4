#pragma once
// Text from outside (a file name, an argument, a token of a file) made safe to repeat in a
// message on a terminal: every byte that could drive the terminal becomes \xHH, one escape a
// byte. Those are C0 (0x00-0x1F), DEL, C1 as a raw byte (0x80-0x9F) or as UTF-8 (U+0080-U+009F),
// and any byte outside well-formed UTF-8. Other UTF-8 text passes unchanged.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// The length of the well-formed UTF-8 sequence of two to four bytes at the start of `text`, which
// is not empty (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF), or 0 when it
// does not start with one, as when it starts with an ASCII byte.
std::size_t Utf8SequenceLength(std::string_view text);

// `text` with its control characters and broken UTF-8 escaped.
std::string EscapeControls(std::string_view text);

// The same, the backslash escaped too (\x5C), so that every backslash in the result starts an
// escape.
std::string Printable(std::string_view text);

// Whether Printable leaves `text` as it is, but for backslashes: UTF-8 text without controls.
bool IsPrintable(std::string_view text);

// `text` in double quotes, '"' and '\' with a backslash before them, its controls escaped.
std::string Quoted(std::string_view text);

}  // namespace base
