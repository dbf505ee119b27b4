// The text source of form descriptions and its binary stream: parsing, faults with their lines,
// and the exact encoding of each value kind.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "form/form_stream.hpp"
#include "form/form_text.hpp"

namespace form {
namespace {

TEST(FormText, ParsesTreeValuesAndLines) {
  const Object root = ParseFormText(R"(# a comment
Main: TMain {
  Count = -42
  Big = 9223372036854775807
  Small = -9223372036854775808
  Text = "say \"hi\"\t\\ \x41 grüne"
  On = true
  Off = false
  Handler = DoIt
  Font.Name = "Sans"   # dotted names reach sub-properties
  First: TButton { Caption = "1" }
  Second: TPaintBox {
  }
}
)");
  EXPECT_EQ(root.name, "Main");
  EXPECT_EQ(root.class_name, "TMain");
  EXPECT_EQ(root.name_origin.line, 2);
  ASSERT_EQ(root.properties.size(), 8u);
  EXPECT_EQ(root.properties[0].value, Value{std::int64_t{-42}});
  EXPECT_EQ(root.properties[1].value, Value{INT64_MAX});
  // The digits 9223372036854775808 alone exceed INT64_MAX, so the minus sign has to take part in
  // the range check.
  EXPECT_EQ(root.properties[2].value, Value{INT64_MIN});
  EXPECT_EQ(root.properties[3].value, Value{std::string("say \"hi\"\t\\ A grüne")});
  EXPECT_EQ(root.properties[4].value, Value{true});
  EXPECT_EQ(root.properties[5].value, Value{false});
  EXPECT_EQ(root.properties[6].value, Value{Identifier{"DoIt"}});
  EXPECT_EQ(root.properties[7].name, "Font.Name");
  EXPECT_EQ(root.properties[7].name_origin.line, 10);
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].name, "First");
  EXPECT_EQ(root.children[0].properties.at(0).value, Value{std::string("1")});
  EXPECT_EQ(root.children[1].class_name, "TPaintBox");
  EXPECT_EQ(root.children[1].origin.line, 12);
}

TEST(FormText, FaultsNameTheirLine) {
  // One character over the limit of 255.
  const std::string long_name(256, 'n');
  std::string deep;
  // Running up to and including kMaxNesting makes one object too many. Each opens on its own line,
  // so the fault falls on line kMaxNesting + 1, and the numbered names avoid the fault for a name
  // defined twice.
  for (int i = 0; i <= kMaxNesting; ++i)
    deep.append("O").append(std::to_string(i)).append(": T {\n");
  for (int i = 0; i <= kMaxNesting; ++i) deep += "}\n";
  struct Case {
    const char* what;
    std::string text;
    int line;
    std::string message;
  };
  const Case cases[] = {
      {"empty text", "", 1, "expected the root object's name, found the end of the text."},
      {"missing brace", "A: TA\n  Left = 1\n}", 2,
       "expected '{' after the class of A, found a name."},
      {"missing class", "A: {\n}", 1, "expected the class of A, found '{'."},
      {"unclosed object", "A: TA {\n  Left = 1\n", 3,
       "expected a property, an object or '}' closing A, found the end of the text."},
      {"unclosed string", "A: TA {\n  Caption = \"open\n}", 2,
       "the string is not closed on its line."},
      {"bad escape", "A: TA {\n\n  Caption = \"a\\q\"\n}", 3,
       "unknown escape \\q (use \\\", \\\\, \\n, \\t, \\r or \\xHH)."},
      {"bad hex escape", "A: TA { Caption = \"\\x4\" }", 1,
       "\\x must be followed by two hexadecimal digits."},
      {"integer too big", "A: TA {\n  Left = 9223372036854775808\n}", 2,
       "the integer does not fit in 64 bits."},
      {"integer too small", "A: TA {\n  Left = -9223372036854775809\n}", 2,
       "the integer does not fit in 64 bits."},
      {"integer glued to a name", "A: TA { Left = 12px }", 1,
       "an integer must be followed by a blank, not 'p'."},
      {"lone minus", "A: TA { Left = - 1 }", 1, "a '-' must be followed by digits."},
      {"missing value", "A: TA {\n  Left =\n}", 3,
       "expected the value of Left (an integer, a string, true, false or a name), found '}'."},
      {"missing equals", "A: TA {\n  Left 5\n}", 2,
       "expected '=' after the property Left or ':' after the object name Left, found an "
       "integer."},
      {"stray character", "A: TA {\n  @\n}", 2, "unexpected character '@'."},
      {"control byte", "A: TA {\n\x01\n}", 2, "unexpected character 0x01."},
      {"property after child", "A: TA {\n  B: TB {}\n  Left = 1\n}", 3,
       "the property Left of A comes after its child objects; properties come first."},
      {"property twice", "A: TA {\n  Left = 1\n  Left = 2\n}", 3,
       "the property Left of A is set twice."},
      {"object name twice", "A: TA {\n  B: TB {}\n  B: TC {}\n}", 3,
       "an object named B is already defined."},
      {"text after root", "A: TA {}\nB: TB {}", 2,
       "expected the end of the text after the root object, found a name."},
      {"dotted class", "A: T.A {}", 1, "the class name T.A must not contain a '.'."},
      {"name too long", "A: TA { " + long_name + " = 1 }", 1,
       "the property name nnnnnnnnnnnnnnnn... is longer than 255 characters."},
      {"nested too deep", deep, kMaxNesting + 1, "objects are nested more than 32 deep."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ParseFormText(c.text);
      // Reached when the parser throws nothing; without it such a case would pass unnoticed.
      ADD_FAILURE() << "parsed without a fault";
    } catch (const TextError& error) {
      EXPECT_EQ(error.line(), c.line);
      EXPECT_EQ(error.message(), c.message);
      EXPECT_EQ(std::string(error.what()), "line " + std::to_string(c.line) + ": " + c.message);
    }
  }
}

std::vector<std::uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

// Each value kind goes out with the smallest tag that holds it, and comes back equal.
TEST(FormStream, EncodesEachValueKindAndDecodesItBack) {
  const std::string long_text(300, 'x');
  struct Case {
    Value value;
    std::vector<std::uint8_t> encoded;  // tag and payload
  };
  // Integers take one byte after tag 2, two after 3, four after 4 and eight after 19, low byte
  // first: -32769 is 0xFFFF7FFF, too small for two bytes, and goes out as FF 7F FF FF. Short ASCII
  // text takes tag 6 and a one-byte length; text beyond ASCII takes tag 20 and a four-byte length
  // that counts bytes, so the single character C3 BC has length 2. True and false are tags without
  // payload.
  const Case cases[] = {
      {std::int64_t{0}, {2, 0}},
      {std::int64_t{-128}, {2, 0x80}},
      {std::int64_t{127}, {2, 0x7F}},
      {std::int64_t{128}, {3, 0x80, 0}},
      {std::int64_t{-32769}, {4, 0xFF, 0x7F, 0xFF, 0xFF}},
      {std::int64_t{1024}, {3, 0x00, 0x04}},
      {std::int64_t{1} << 40, {19, 0, 0, 0, 0, 0, 1, 0, 0}},
      {INT64_MIN, {19, 0, 0, 0, 0, 0, 0, 0, 0x80}},
      {std::string("Form1"), {6, 5, 'F', 'o', 'r', 'm', '1'}},
      {std::string(""), {6, 0}},
      {std::string("\xC3\xBC"), {20, 2, 0, 0, 0, 0xC3, 0xBC}},
      {Identifier{"FernClick"}, {7, 9, 'F', 'e', 'r', 'n', 'C', 'l', 'i', 'c', 'k'}},
      {true, {9}},
      {false, {8}},
  };
  for (const Case& c : cases) {
    Object root{"TA", "A", {{"P", c.value, {}, {}}}, {}, {}, {}};
    // The signature, then class TA, name A and property name P, each after its length byte. The
    // literal is split because "\x01A" would be read as one hex escape.
    std::vector<std::uint8_t> expected = Bytes(
        "TPF0\x02TA\x01"
        "A\x01P");
    for (const std::uint8_t b : c.encoded) expected.push_back(b);
    // One zero ends the properties and the other ends the child objects.
    expected.push_back(0), expected.push_back(0);
    const std::vector<std::uint8_t> stream = EncodeFormStream(root);
    EXPECT_EQ(stream, expected) << ValueKindName(c.value);
    const Object back = DecodeFormStream(stream);
    ASSERT_EQ(back.properties.size(), 1u);
    EXPECT_EQ(back.properties[0].value, c.value);
    // 4 bytes of signature, 3 for the class and 2 for the object name put the property name at 9;
    // its own 2 bytes put the value's tag at 11.
    EXPECT_EQ(back.properties[0].name_origin.offset, 9u);
    EXPECT_EQ(back.properties[0].value_origin.offset, 11u);
  }
  // Long strings take a 32-bit length.
  Object root{"TA", "A", {{"P", long_text, {}, {}}}, {}, {}, {}};
  const std::vector<std::uint8_t> stream = EncodeFormStream(root);
  // 300 characters do not fit a one-byte length, so tag 12 replaces 6.
  EXPECT_EQ(stream[11], 12);
  EXPECT_EQ(DecodeFormStream(stream).properties[0].value, Value{long_text});
}

TEST(FormStream, DecodesTreeWithOffsets) {
  const std::vector<std::uint8_t> stream =
      EncodeFormStream(ParseFormText("R: TR { X = 1 A: TA { } B: TB { C: TC { } } }"));
  const Object root = DecodeFormStream(stream);
  // An object's origin is the length byte of its class name, which for the root comes just after
  // the 4-byte signature; its name begins 3 bytes later, after \x02TR.
  EXPECT_EQ(root.origin.offset, 4u);
  EXPECT_EQ(root.name_origin.offset, 7u);
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].name, "A");
  EXPECT_EQ(root.children[1].name, "B");
  ASSERT_EQ(root.children[1].children.size(), 1u);
  EXPECT_EQ(root.children[1].children[0].class_name, "TC");
  // Child offsets are counted from the start of the whole stream as well, so the bytes found there
  // must be C's class name with its length.
  const std::size_t c_at = root.children[1].children[0].origin.offset;
  EXPECT_EQ(std::string(stream.begin() + c_at, stream.begin() + c_at + 3), "\x02TC");
}

TEST(FormStream, RefusesWhatAStreamCannotHold) {
  // A zero length byte marks the end of a list, so an empty name could not be told from it, and a
  // length of 256 does not fit in the one byte.
  EXPECT_THROW(EncodeFormStream(Object{"", "A", {}, {}, {}, {}}), std::invalid_argument);
  EXPECT_THROW(EncodeFormStream(Object{std::string(256, 'T'), "A", {}, {}, {}, {}}),
               std::invalid_argument);
  EXPECT_THROW(EncodeFormStream(Object{"TA", "A", {{"", true, {}, {}}}, {}, {}, {}}),
               std::invalid_argument);
}

}  // namespace
}  // namespace form
