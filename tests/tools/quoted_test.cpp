/*
 * Table test of Quoted: each row gives raw bytes and the exact text expected back, and a failed
 * row is reported by its name.
 */
#include "tools/fern-render/quoted.hpp"

#include <gtest/gtest.h>

#include <string>

namespace fern_render {
namespace {

TEST(Quoted, EscapesEveryByteThatCouldDriveATerminalAndKeepsText) {
  const struct {
    const char* name;
    // A std::string, not a C string, because the DEL row contains a NUL byte and passes its
    // length, 8, explicitly.
    std::string text;
    // Includes the enclosing quotes. U+009B, sent as C2 9B, becomes two escapes, while U+00A0,
    // just past the C1 range, stays.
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
}  // namespace fern_render
