#include "base/shown_text.hpp"

#include <cstdint>

namespace base {
namespace {

std::uint8_t ByteAt(std::string_view text, std::size_t i) {
  return static_cast<std::uint8_t>(text[i]);
}

// How many bytes of `text`, from `at`, one step of the escaping covers, and whether they are
// shown as they are: a printable ASCII byte or a UTF-8 character beyond C1 pass; a control, a
// C1 control in UTF-8 (its two bytes) or a byte outside UTF-8 are escaped.
struct Step {
  std::size_t length;
  bool shown_as_is;
};
Step NextStep(std::string_view text, std::size_t at) {
  const std::uint8_t lead = ByteAt(text, at);
  if (lead < 0x80) return {1, lead >= 0x20 && lead != 0x7F};
  const std::size_t length = Utf8SequenceLength(text.substr(at));
  if (length == 0) return {1, false};
  // U+0080-U+009F are the two-byte sequences C2 80 to C2 9F.
  const bool c1 = lead == 0xC2 && ByteAt(text, at + 1) < 0xA0;
  return {length, !c1};
}

void AppendEscaped(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
}

std::string Escaped(std::string_view text, bool backslash) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Step step = NextStep(text, at);
    const std::string_view bytes = text.substr(at, step.length);
    if (step.shown_as_is && !(backslash && bytes == "\\")) {
      out += bytes;
    } else {
      AppendEscaped(out, bytes);
    }
    at += step.length;
  }
  return out;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text) {
  const std::uint8_t lead = ByteAt(text, 0);
  std::size_t length = 0;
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
  if (text.size() < length || ByteAt(text, 1) < low || ByteAt(text, 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (ByteAt(text, i) < 0x80 || ByteAt(text, i) > 0xBF) return 0;
  }
  return length;
}

std::string EscapeControls(std::string_view text) {
  return Escaped(text, false);
}

std::string Printable(std::string_view text) {
  return Escaped(text, true);
}

bool IsPrintable(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Step step = NextStep(text, at);
    if (!step.shown_as_is) return false;
    at += step.length;
  }
  return true;
}

std::string Quoted(std::string_view text) {
  std::string marked;
  marked.reserve(text.size());
  for (const char c : text) {
    if (c == '"' || c == '\\') marked += '\\';
    marked += c;
  }
  std::string quoted = "\"";
  quoted += EscapeControls(marked);
  quoted += '"';
  return quoted;
}

}  // namespace base
