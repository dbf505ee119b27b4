// Control characters in text that a message repeats.

#include "form/control_escape.hpp"

#include <gtest/gtest.h>

#include <string>

namespace form {
namespace {

// Text is judged by whole UTF-8 characters, not by single bytes: 0x9B alone is a control character
// and is escaped, but in C5 9B it completes U+015B and stays. Each byte of a control character or
// a broken sequence becomes \x and two capital hex digits.
TEST(EscapeControlCharacters, EscapesC0C1AndBrokenUtf8AndKeepsTheRest) {
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  };
  // The text with a NUL gives its length, 10, because a plain literal would end at the NUL.
  // Overlong forms, surrogates and values past U+10FFFF count as broken.
  const Case cases[] = {
      {"plain", "Form1.form out/x y", "Form1.form out/x y"},
      {"empty", "", ""},
      {"NUL, newline, ESC", std::string("a\0b\nc\x1b[31m", 10), "a\\x00b\\x0Ac\\x1B[31m"},
      {"tab and DEL", "\t\x7f", "\\x09\\x7F"},
      {"raw C1 byte CSI", "x\x9by", "x\\x9By"},
      {"every raw C1 edge", "\x80\x9f", "\\x80\\x9F"},
      {"UTF-8 U+0080 and U+009B", "\xc2\x80|\xc2\x9b", "\\xC2\\x80|\\xC2\\x9B"},
      {"UTF-8 U+00A0 and U+00E9 stay", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
      {"a 0x9B inside U+015B stays", "\xc5\x9b", "\xc5\x9b"},
      {"three and four bytes stay", "\xe2\x82\xac\xf0\x9f\x8c\xbf", "\xe2\x82\xac\xf0\x9f\x8c\xbf"},
      {"a lead byte without its continuation", "\xc3(", "\\xC3("},
      {"cut at the end", "ok\xe2\x82", "ok\\xE2\\x82"},
      {"overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
      {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"Latin-1 byte", "caf\xe9", "caf\\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EscapeControlCharacters(c.text), c.shown);
  }
}

}  // namespace
}  // namespace form
