/*
 * Walks the text from front to back, copying printable ASCII and well-formed UTF-8 and writing the
 * rest as hexadecimal escapes. The sequence check sets the pace: a whole sequence when it accepts,
 * one byte when it returns 0.
 */
#include "form/control_escape.hpp"

#include <cstddef>
#include <cstdint>

namespace form {
namespace {

void AppendEscaped(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    // Unsigned first: a negative char would make b >> 4 an index outside kHex.
    const auto b = static_cast<std::uint8_t>(c);
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view rest) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(rest[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  // These bounds apply to the second byte alone and are narrowed for four lead bytes: E0 9F and F0
  // 8F would be overlong, ED A0 a surrogate, F4 90 above U+10FFFF.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (rest.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

std::string EscapeControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto b = static_cast<std::uint8_t>(text[at]);
    if (b >= 0x20 && b < 0x7F) {
      out += text[at++];
      continue;
    }
    const std::size_t length = b < 0x80 ? 1 : Utf8SequenceLength(text.substr(at));
    // U+0080-U+009F are the two-byte sequences C2 80 to C2 9F.
    const bool c1 = length == 2 && b == 0xC2 && static_cast<std::uint8_t>(text[at + 1]) < 0xA0;
    if (b < 0x80 || length == 0 || c1) {
      // A broken sequence costs one byte, so what follows is examined afresh: E2 41 gives \xE2 and
      // then A.
      const std::size_t count = length == 0 ? 1 : length;
      AppendEscaped(out, text.substr(at, count));
      at += count;
    } else {
      out += text.substr(at, length);
      at += length;
    }
  }
  return out;
}

}  // namespace form
