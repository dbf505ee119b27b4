// Text compared without regard to case, by Unicode simple case folding.

#include "base/case_fold.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/case_folding_table.hpp"
#include "base/shown_text.hpp"

namespace base {
namespace {

// UTF-8 of a scalar value, written here independently of the code under test.
std::string Utf8(char32_t c) {
  // The lead byte takes the highest bits and each continuation byte six more: U+212A gives 0xE0 |
  // 0x2, 0x80 | 0x04 and 0x80 | 0x2A, which is E2 84 AA. Surrogates and values past U+10FFFF are
  // not refused, so callers must not pass them.
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Three kinds of rows: characters with a simple folding, which may change the length in bytes;
// characters with only a full or Turkic folding, which stay; and bytes that are not well-formed
// UTF-8, which are copied as they are.
TEST(FoldCase, FoldsEachCharacterAndKeepsBytesOutsideUtf8) {
  struct Case {
    const char* what;
    std::string text;
    std::string folded;
  };
  // Where a broken sequence is followed by a letter, the letter must still fold. In E2 84 41 the
  // third byte is no continuation, so it is read afresh as A and becomes 61 instead of being
  // swallowed with the two before it.
  const Case cases[] = {
      {"empty", "", ""},
      {"ASCII", "Barnsley FERN 2-D {x}", "barnsley fern 2-d {x}"},
      {"Latin-1", "FOUGÈRE Ærø Þ ÿ", "fougère ærø þ ÿ"},
      {"Greek capital, small and final sigma", "Σσς ΣΊΣΥΦΟΣ", "σσσ σίσυφοσ"},
      {"Cyrillic, U+0401 by the other delta", "ПАПОРОТНИК Ёлка", "папоротник ёлка"},
      {"Deseret, four bytes", Utf8(0x10400) + Utf8(0x10427), Utf8(0x10428) + Utf8(0x1044F)},
      {"status S: capital sharp s to sharp s", "\u1E9E", "ß"},
      {"sharp s has only a full folding", "ß", "ß"},
      {"capital I with dot has only F and T foldings", "\u0130", "\u0130"},
      {"Kelvin sign to k, three bytes to one", "\u212A", "k"},
      {"Cherokee small folds to capital", "\uAB70", "\u13A0"},
      {"small letters stay", "abc é ω я", "abc é ω я"},
      {"Latin-1 byte", "FOUG\xC8RE", "foug\xC8re"},
      {"lead byte without its continuation", "\xC3(A", "\xC3(a"},
      {"cut Kelvin sign, then A", "\xE2\x84\x41", "\xE2\x84\x61"},
      {"lone continuation bytes", "\x80\xBF-E", "\x80\xBF-e"},
      {"overlong A", "\xC1\x81", "\xC1\x81"},
      {"surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
      {"bytes that are never UTF-8", "\xFE\xFF", "\xFE\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FoldCase(c.text), c.folded);
  }
}

TEST(EqualIgnoringCase, IsEqualityOfTheFoldedTexts) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  };
  // Broken bytes count as text: C3 alone differs from the empty string, and 80 differs from 81
  // though the letters before them match. The Kelvin sign equals K although one takes three bytes
  // and the other one, so lengths in bytes cannot decide.
  const Case cases[] = {
      {"", "", true},
      {"Fern", "fERN", true},
      {"fern", "fern ", false},
      {"fer", "fern", false},
      {"FOUGÈRE", "fougère", true},
      {"ΣΊΣΥΦΟΣ", "σίσυφος", true},
      {"\u212A", "K", true},
      {"\u1E9E", "ß", true},
      // Only full folding makes ß and SS alike, and İ and i.
      {"Straße", "STRASSE", false},
      {"\u0130", "i", false},
      // A Latin-1 byte is not the UTF-8 character of the same number.
      {"\xE8", "è", false},
      {"\xC8", "è", false},
      {"\xE8", "\xE8", true},
      {"\xC3", "", false},
      {"a\x80", "A\x80", true},
      {"a\x80", "A\x81", false},
  };
  for (const Case& c : cases) {
    // Some rows hold broken UTF-8, so the texts are printed through PrintToString rather than put
    // raw into the message.
    SCOPED_TRACE(testing::PrintToString(c.a) + " and " + testing::PrintToString(c.b));
    EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal);
    EXPECT_EQ(EqualIgnoringCase(c.b, c.a), c.equal);
    // Ties the comparison to FoldCase, so that a change to one without the other fails here.
    EXPECT_EQ(FoldCase(c.a) == FoldCase(c.b), c.equal);
  }
}

// A range stands for first, first + stride and so on up to last. The count in the test over every
// scalar value relies on what is checked here.
TEST(CaseFoldingTable, RangesAreInOrderAndDisjoint) {
  const auto ranges = CaseFoldingRanges();
  ASSERT_FALSE(ranges.empty());
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const CaseFoldingRange& r = ranges[i];
    SCOPED_TRACE(testing::Message()
                 << "range " << i << " from U+" << std::hex << static_cast<std::uint32_t>(r.first));
    EXPECT_TRUE(r.stride == 1 || r.stride == 2);
    EXPECT_LE(r.first, r.last);
    // last must be a member itself, or the range would claim an end it never reaches.
    EXPECT_EQ((r.last - r.first) % r.stride, 0u);
    EXPECT_LE(r.last, 0x10FFFFu);
    // A delta of 0 would list a character that folds to itself: counted as in the table, yet never
    // seen to change.
    EXPECT_NE(r.delta, 0);
    if (i > 0) {
      // Compared with the end of the range before, so two ranges of stride 2 may not interleave
      // even if they share no character.
      EXPECT_LT(ranges[i - 1].last, r.first);
    }
  }
}

// Over every scalar value: the folding is one well-formed character, folding it again changes
// nothing, and the characters that change are exactly those the table holds.
TEST(FoldCase, IsIdempotentOverEveryScalarValue) {
  // Counts members, not ranges: U+0041 to U+005A with stride 1 would add 25 / 1 + 1 = 26.
  std::size_t in_table = 0;
  for (const CaseFoldingRange& r : CaseFoldingRanges())
    in_table += (r.last - r.first) / r.stride + 1;

  std::size_t changed = 0;
  std::size_t faults = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not scalar values and have no well-formed UTF-8.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string text = Utf8(c);
    const std::string folded = FoldCase(text);
    // A single byte must be ASCII; a longer result must be one sequence that spans the whole text.
    const bool one_character = folded.size() == 1 ? static_cast<unsigned char>(folded[0]) < 0x80
                                                  : Utf8SequenceLength(folded) == folded.size();
    const bool ok = one_character && FoldCase(folded) == folded && EqualIgnoringCase(text, folded);
    // Every fault is counted, but only the first ten are printed: a broken folding could otherwise
    // report over a million.
    if (!ok && ++faults <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c) << " folds to "
                    << testing::PrintToString(folded);
    }
    if (folded != text) ++changed;
  }
  EXPECT_EQ(faults, 0u);
  // Fewer changes than members would mean that the folding misses some of the table; more, that it
  // changes characters the table does not hold.
  EXPECT_EQ(changed, in_table);
}

}  // namespace
}  // namespace base
