#pragma once
// Text from outside made safe to show on a terminal inside a message.

#include <cstddef>
#include <string>
#include <string_view>

namespace form {

// `text` with every control character written as \xHH, one escape per byte: C0 (0x00-0x1F),
// DEL (0x7F), C1 whether as a raw byte (0x80-0x9F) or as UTF-8 (U+0080-U+009F), and any other
// byte that is not part of valid UTF-8. Everything else passes unchanged.
std::string EscapeControlCharacters(std::string_view text);

// The length of the well-formed UTF-8 sequence of two to four bytes at the start of `text`, which
// is not empty (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF), or 0 when it
// does not start with one, as when it starts with an ASCII byte.
std::size_t Utf8SequenceLength(std::string_view text);

}  // namespace form
