#include "base/case_fold.hpp"

#include <algorithm>
#include <cstdint>
#include <span>

#include "base/case_folding_table.hpp"
#include "base/shown_text.hpp"

namespace base {
namespace {

// The simple case folding of `c`, or `c` when it has none.
char32_t FoldCodePoint(char32_t c) {
  const std::span<const CaseFoldingRange> ranges = CaseFoldingRanges();
  // The only range that can hold `c` is the last one starting at or before it.
  const auto after = std::ranges::upper_bound(ranges, c, {}, &CaseFoldingRange::first);
  if (after == ranges.begin()) return c;
  const CaseFoldingRange& range = *(after - 1);
  if (c > range.last || (c - range.first) % range.stride != 0) return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + range.delta);
}

// One step along the text: a character, folded, or a byte outside well-formed UTF-8, kept, which
// stands above every code point. Two texts have equal steps exactly when their folded texts are
// equal, as the folded text splits into the same steps again: a kept byte is followed, up to
// the next character, by the same kept bytes, and every character, folded or not, starts with a
// byte that continues no sequence, so a kept byte starts none in the folded text either.
constexpr std::uint32_t kKeptByte = 0x110000;

struct Step {
  std::uint32_t unit;
  std::size_t length;
};

Step NextStep(std::string_view text, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  if (lead < 0x80) return {FoldCodePoint(lead), 1};
  const std::size_t length = Utf8SequenceLength(text.substr(at));
  if (length == 0) return {kKeptByte + lead, 1};
  // The lead byte holds 5, 4 or 3 bits for sequences of 2, 3 or 4 bytes, each later byte 6.
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    c = (c << 6) | (static_cast<std::uint8_t>(text[at + i]) & 0x3F);
  }
  return {FoldCodePoint(c), length};
}

void AppendUtf8(std::string& out, char32_t c) {
  const auto byte = [&out](std::uint32_t b) { out += static_cast<char>(b); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string FoldCase(std::string_view utf8) {
  std::string folded;
  folded.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const Step step = NextStep(utf8, at);
    if (step.unit >= kKeptByte) {
      folded += utf8[at];
    } else {
      AppendUtf8(folded, step.unit);
    }
    at += step.length;
  }
  return folded;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  std::size_t at_a = 0;
  std::size_t at_b = 0;
  while (at_a < a.size() && at_b < b.size()) {
    const Step step_a = NextStep(a, at_a);
    const Step step_b = NextStep(b, at_b);
    if (step_a.unit != step_b.unit) return false;
    at_a += step_a.length;
    at_b += step_b.length;
  }
  return at_a == a.size() && at_b == b.size();
}

}  // namespace base
