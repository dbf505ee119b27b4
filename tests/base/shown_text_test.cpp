// Text from outside made safe to show in a message.

#include "base/shown_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

// What is escaped is decided by character, not by byte: C2 9B is well-formed but encodes the
// control U+009B, so both bytes are escaped, while C5 9B is the letter U+015B and stays whole. Of
// a broken sequence, the bytes from 0x80 up are escaped one by one, and an ASCII character after
// it is kept.
TEST(EscapeControls, EscapesC0C1AndBrokenUtf8AndKeepsTheRest) {
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  };
  // The NUL row gives its length, 10, because a string made from the bare literal would end after
  // the a.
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
    EXPECT_EQ(EscapeControls(c.text), c.shown);
  }
}

// The backslash becomes \x5C so that a text already holding \x41 cannot be taken for an escaped
// byte.
TEST(Printable, EscapesTheBackslashAsWellAndTellsTextThatNeedsNothing) {
  const struct {
    std::string text;
    std::string shown;
    bool printable;
  } cases[] = {
      {"fern", "fern", true},
      {"foug\xc3\xa8re", "foug\xc3\xa8re", true},
      {"a\\x41", "a\\x5Cx41", true},
      {"tab\there", "tab\\x09here", false},
      {"C1 \xc2\x9b", "C1 \\xC2\\x9B", false},
      {"Latin-1 \xe9", "Latin-1 \\xE9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Printable(c.text), c.shown);
    // Not the same as Printable() leaving the text unchanged: a backslash is rewritten there, yet
    // the text counts as printable.
    EXPECT_EQ(IsPrintable(c.text), c.printable);
  }
}

// Here a quote and a backslash each get a backslash before them, unlike the \x5C of Printable; the
// other escapes are in hexadecimal.
TEST(Quoted, EscapesEveryByteThatCouldDriveATerminalAndKeepsText) {
  // Some literals are split after \x9b because a hexadecimal escape takes in every hex digit that
  // follows: unsplit, the 31 would become part of it.
  const struct {
    const char* name;
    std::string text;
    std::string quoted;
  } cases[] = {
      {"plain", "fern.png", "\"fern.png\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"C0 and DEL", std::string("\x1b[2J\n\x7f\0x", 8), "\"\\x1B[2J\\x0A\\x7F\\x00x\""},
      {"C1 as a raw byte",
       "a\x9b"
       "31mb\x80\x9f",
       "\"a\\x9B31mb\\x80\\x9F\""},
      {"C1 as UTF-8",
       "a\xc2\x9b"
       "31m\xc2\x80\xc2\x9f",
       "\"a\\xC2\\x9B31m\\xC2\\x80\\xC2\\x9F\""},
      {"UTF-8 next to C1 stays", "\xc2\xa0\xc3\xa9\xc8\x9b\xe2\x82\xac\xf0\x9f\x8c\xbf",
       "\"\xc2\xa0\xc3\xa9\xc8\x9b\xe2\x82\xac\xf0\x9f\x8c\xbf\""},
      {"broken UTF-8", "\xc3(\xe2\x82\xff\xc0\xaf\xed\xa0\x80",
       "\"\\xC3(\\xE2\\x82\\xFF\\xC0\\xAF\\xED\\xA0\\x80\""},
      {"cut short at the end", "x\xe2\x82", "\"x\\xE2\\x82\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Quoted(c.text), c.quoted) << c.name;
  }
}

}  // namespace
}  // namespace base
