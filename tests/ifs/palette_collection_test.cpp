/*
 * Checks the reader of palette files from both sides: what it must accept, down to each colour,
 * and the exact message with file and line for what it must refuse. Accepted files are compared
 * with colours computed here from simple rules, so the expectation does not come from the reader
 * itself. Refused texts are mostly built in memory from one good element followed by a faulty one,
 * and Message returns the error they cause. A fixture with a temporary directory covers what needs
 * real files: a missing one, a directory and the size limit.
 */
#include "ifs/palette_collection.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ifs/error.hpp"
#include "tests/ifs/palette_text.hpp"

namespace ifs {
namespace {

using testing::PaletteElement;
using testing::PaletteFile;
using testing::RampData;

const std::string kFixtures = IFS_FIXTURES;

// Text that is accepted yields "no error", so a refusal that fails to happen shows up as an
// ordinary mismatch of strings.
std::string Message(std::string_view text, std::string_view file_name = "t.xml") {
  try {
    ParsePaletteFile(text, file_name);
  } catch (const Error& error) {
    return error.what();
  }
  return "no error";
}

// The colours the fixtures were written with, each from its own rule.
Rgb RampColor(int i) {
  // Red rises, green falls and blue jumps about, so swapped channels or shifted colours would
  // show. Colour 10 is (10, 245, 114), as 10 * 37 = 370 and 370 - 256 = 114.
  return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
          static_cast<std::uint8_t>(i * 37 % 256)};
}
Rgb BandsColor(int i) {
  // Four bands of 64 colours: 0 to 63 are red, 64 to 127 green, 128 to 191 blue and 192 to 255
  // white. An index of 256 or more would read past the array.
  constexpr Rgb kBands[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  return kBands[i / 64];
}
Rgb DuskColor(int i) {
  // The products are reduced modulo 256 before the cast. Colour 255 is (251, 245, 4), from 1275,
  // 2805 and 772.
  return {static_cast<std::uint8_t>(i * 5 % 256), static_cast<std::uint8_t>(i * 11 % 256),
          static_cast<std::uint8_t>((i * 3 + 7) % 256)};
}

// The return type has to be void, because ASSERT_EQ leaves the function with a bare return. It
// stops here before the lines below index a vector of the wrong size.
void ExpectTheFixturePalettes(const std::vector<Gradient>& gradients) {
  ASSERT_EQ(gradients.size(), 3u);
  EXPECT_EQ(gradients[0].number, 0u);
  EXPECT_EQ(gradients[0].name, "ramp");
  EXPECT_EQ(gradients[1].number, 7u);
  EXPECT_EQ(gradients[1].name, "Bands");
  EXPECT_EQ(gradients[2].number, 12u);
  EXPECT_EQ(gradients[2].name, "Cr\u00e9puscule");
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(gradients[0].colors[i], RampColor(i)) << "ramp colour " << i;
    EXPECT_EQ(gradients[1].colors[i], BandsColor(i)) << "bands colour " << i;
    EXPECT_EQ(gradients[2].colors[i], DuskColor(i)) << "dusk colour " << i;
  }
}

TEST(PaletteFile, ReadsEveryColourOfTheSharedForm) {
  const std::vector<Gradient> gradients = ReadPaletteFile(kFixtures + "/palettes.xml");
  ExpectTheFixturePalettes(gradients);
  EXPECT_EQ(gradients[0].line, 2u);
  EXPECT_EQ(gradients[1].line, 35u);
  EXPECT_EQ(gradients[2].line, 68u);
  EXPECT_EQ(ListPalettes(gradients), "0\tramp\n7\tBands\n12\tCr\u00e9puscule\n");
}

// The same palettes with a declaration, comments, CRLF line ends, single quotes, attributes in
// other orders, an end tag, upper-case digits, other ignored digits and other line breaks.
TEST(PaletteFile, ReadsTheSamePalettesInEveryFormXmlAllows) {
  ExpectTheFixturePalettes(ReadPaletteFile(kFixtures + "/palettes-variant.xml"));
  // A byte-order mark before the declaration, and an element with an attribute on each line.
  std::string data = RampData();
  // The three bytes of the mark come directly before <palettes> in this text. Line breaks separate
  // the attributes, and single and double quotes are mixed within one element.
  EXPECT_EQ(ParsePaletteFile("\xEF\xBB\xBF" + PaletteFile("<palette\n number='4'\n name=\"x\"\n"
                                                          " data='" +
                                                          data + "'/>\n"),
                             "t.xml")
                .front()
                .number,
            4u);
}

TEST(PaletteFile, AcceptsTheBoundsAndRepeatedPlaceholderNames) {
  // 128 bytes is the longest name allowed; the table of refusals below has one of 129.
  const std::string longest_name(128, 'n');
  const std::vector<Gradient> gradients = ParsePaletteFile(
      PaletteFile(PaletteElement("2147483647", longest_name) + PaletteElement("0", "no-name") +
                  PaletteElement("1", "No-Name") + PaletteElement("2", "ramp")),
      "t.xml");
  ASSERT_EQ(gradients.size(), 4u);
  // The highest number, 2^31 - 1, comes first in the text and must stay first: the palettes keep
  // the order of the file and are not sorted by number.
  EXPECT_EQ(gradients[0].number, 2147483647u);
  EXPECT_EQ(gradients[0].name, longest_name);
  // The two placeholder names differ only in case, which for other names counts as a repeat; here
  // both are kept, each as it was written.
  EXPECT_EQ(gradients[2].name, "No-Name");
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(gradients[3].colors[i],
              (Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 0}));
  }
}

TEST(PaletteFile, RefusesAnythingElseSayingWhereAndWhat) {
  const std::string a = PaletteElement("0", "a");  // lines 2 to 34; the next element starts at 35
  const std::string data = RampData();
  std::string bad_digit = data;
  bad_digit[data.find('\n', data.find('\n') + 1) + 5] = 'g';  // the third line of data
  std::string nul = PaletteFile(a + PaletteElement("1", "b"));
  // Index 7 of name="b" is its closing quote, so the zero byte also leaves the value without an
  // end. The expected message is about the NUL all the same, which means that it is found before
  // the attribute is judged.
  nul[nul.find("name=\"b\"") + 7] = '\0';
  const struct {
    std::string text;
    std::string message;
  } kCases[] = {
      {PaletteFile(a + PaletteElement("1", "b", data.substr(0, data.size() - 9))),
       "t.xml:35: expected 2048 hex digits in data, found 2040"},
      {PaletteFile(a + PaletteElement("1", "b", data + "00000000")),
       "t.xml:35: expected 2048 hex digits in data, found 2056"},
      {PaletteFile(a + PaletteElement("1", "b", bad_digit)),
       "t.xml:37: expected a hex digit in data, found 'g'"},
      {PaletteFile(a + PaletteElement("1", "b", data + "\xC3\xA9")),
       "t.xml:67: expected a hex digit in data, found '\xC3\xA9'"},
      {PaletteFile(a + "<palette number=\"1\" data=\"" + data + "\"/>\n"),
       "t.xml:35: expected a name attribute in <palette, found none"},
      {PaletteFile(a + "<palette number=\"1\" name=\"b\"/>\n"),
       "t.xml:35: expected a data attribute in <palette, found none"},
      {PaletteFile(a + "<palette number=\"1\" name=\"b\" name=\"c\" data=\"" + data + "\"/>\n"),
       "t.xml:35: expected one name attribute in <palette, found a second"},
      {PaletteFile(a + "<palette number=\"1\" name=\"b\" colour=\"red\"/>\n"),
       "t.xml:35: expected the attribute number, name or data, found 'colour'"},
      {PaletteFile(a + "<palette number=\"1\"name=\"b\"/>\n"),
       "t.xml:35: expected an attribute or '/>' in <palette, found 'name=\"b\"/>'"},
      {PaletteFile(a + "<palette number=1 name=\"b\"/>\n"),
       "t.xml:35: expected a quoted value for number, found '1'"},
      {PaletteFile(a + "<palette number=\"1\" name=\"b\" data=\"" + data + "\">\n"),
       "t.xml:68: expected </palette> to close the <palette of line 35, found '</palettes>'"},
      {PaletteFile(a + "<palette number=\"1\" name=\"b\" data=\"" + data + "\"\n"),
       "t.xml:68: expected '/>' to close the <palette of line 35, found '</palettes>'"},
      {PaletteFile(a + "<palette number=\"1\" name=\"b\" data=\"" + data + "/>\n"),
       "t.xml:68: expected the closing \" of data, found '</palettes>'"},
      {"<palettes>\n" + a,
       "t.xml:35: expected </palettes> to close the <palettes> of line 1, "
       "found the end of the file"},
      {PaletteFile(a + PaletteElement("0", "b")),
       "t.xml:35: expected a number of its own, found 0, the number of the palette of line 2"},
      {PaletteFile(a + PaletteElement("1", "A")),
       "t.xml:35: expected a name of its own, found 'A', the name of the palette of line 2"},
      {nul, "t.xml:35: expected text, found a NUL byte"},
      {PaletteFile(a + PaletteElement("1", "b\x1B[2J")),
       "t.xml:35: expected text, found the control character \\x1B"},
      {PaletteFile(a + PaletteElement("1", "caf\xE9")),
       "t.xml:35: expected UTF-8 text, found the byte \\xE9"},
      {PaletteFile(a + PaletteElement("1", "b\tc")),
       "t.xml:35: expected a name of printable characters, found 'b\\x09c'"},
      {PaletteFile(a + PaletteElement("1", std::string(129, 'n'))),
       "t.xml:35: expected a name of at most 128 bytes, found one of 129"},
      {PaletteFile(a + PaletteElement("1", "")), "t.xml:35: expected a name, found an empty one"},
      {PaletteFile(a + PaletteElement("1", "b&amp;c")),
       "t.xml:35: expected a name without '&', found 'b&amp;c'"},
      {PaletteFile(a + PaletteElement("2147483648", "b")),
       "t.xml:35: expected a number from 0 to 2147483647, found '2147483648'"},
      {PaletteFile(a + PaletteElement("-1", "b")),
       "t.xml:35: expected a number from 0 to 2147483647, found '-1'"},
      {PaletteFile(a + PaletteElement(" 1", "b")),
       "t.xml:35: expected a number from 0 to 2147483647, found ' 1'"},
      {"<palettes>\n</palettes>\n",
       "t.xml:1: expected <palette> elements in <palettes>, found none"},
      {"", "t.xml:1: expected <palettes>, found the end of the file"},
      {"<!DOCTYPE palettes>\n" + PaletteFile(a), "t.xml:1: expected <palettes>, found '<!DOCTYPE'"},
      {"\n" + a, "t.xml:2: expected <palettes>, found '<palette'"},
      {" <?xml version=\"1.0\"?>\n" + PaletteFile(a),
       "t.xml:1: expected <palettes>, found '<?xml'"},
      {PaletteFile("colours\n" + a), "t.xml:2: expected <palette or </palettes>, found 'colours'"},
      {PaletteFile("<palettex/>\n" + a),
       "t.xml:2: expected <palette or </palettes>, found '<palettex/>'"},
      {PaletteFile(a) + "<palettes>",
       "t.xml:36: expected the end of the file after </palettes>, "
       "found '<palettes>'"},
      {PaletteFile(a + "<!-- unclosed\n"),
       "t.xml:37: expected '-->' to close the comment of line 35, found the end of the file"},
      {PaletteFile(a + "<!-- a -- b -->\n"),
       "t.xml:35: expected no '--' inside a comment, found one"},
  };
  // EXPECT_EQ lets the loop go on, so one run reports every case that differs. The start of the
  // text identifies the case, cut at 200 bytes because the data is long.
  for (const auto& c : kCases) EXPECT_EQ(Message(c.text), c.message) << c.text.substr(0, 200);
}

TEST(PaletteFile, ShowsTheFileNameEscaped) {
  // The file name is placed in the message, so a line break or an escape character in it must not
  // reach the output raw. In the literal, the dot ends the hex escape \x1B.
  EXPECT_EQ(Message("", "a\n\x1B.xml"),
            "a\\x0A\\x1B.xml:1: expected <palettes>, found the end of "
            "the file");
}

class PaletteFileReader : public ::testing::Test {
 protected:
  void SetUp() override {
    // The prefix differs from the one used by the palette choice tests, so the two fixtures never
    // share a directory, even within one process.
    directory_ =
        std::filesystem::temp_directory_path() / ("ifs_palettes_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::filesystem::path directory_;
};

TEST_F(PaletteFileReader, AnUnreadableFileIsAReadErrorAndABigOneAnError) {
  // The return type is spelled out so that the message is copied into a string. Left to deduction
  // it would be a const char* into the exception, which is gone once the handler ends. An error of
  // another kind is not caught here and fails the test.
  const auto read_error = [](const std::filesystem::path& path) -> std::string {
    try {
      ReadPaletteFile(path);
    } catch (const ReadError& error) {
      return error.what();
    }
    return "no read error";
  };
  EXPECT_EQ(read_error(directory_ / "missing.xml"), "cannot read the palette file " +
                                                        (directory_ / "missing.xml").string() +
                                                        ": No such file or directory");
  EXPECT_EQ(read_error(directory_),
            "cannot read the palette file " + directory_.string() + ": Is a directory");
  std::string too_large = PaletteFile(PaletteElement("0", "a"));
  // The padding is blank space after </palettes>, which is allowed there, so the size is the only
  // reason left to refuse the file. It is one byte past the limit of 16777216, or 16 * 1024 *
  // 1024.
  too_large.resize(kMaxPaletteFileBytes + 1, ' ');
  std::ofstream(directory_ / "big.xml", std::ios::binary) << too_large;
  try {
    ReadPaletteFile(directory_ / "big.xml");
    // Reaching this line means that nothing was thrown. ADD_FAILURE records that without throwing,
    // so the handlers below are not entered.
    ADD_FAILURE() << "a file past the bound was read";
  } catch (const ReadError&) {
    ADD_FAILURE() << "a file past the bound is an Error, not a ReadError";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()),
              (directory_ / "big.xml").string() + ": the file is larger than 16777216 bytes");
  }
  // One space less brings the text to exactly the limit, which still has to be accepted. Opening
  // the stream again truncates the earlier file, so nothing of it remains.
  too_large.resize(kMaxPaletteFileBytes);
  std::ofstream(directory_ / "big.xml", std::ios::binary) << too_large;
  EXPECT_EQ(ReadPaletteFile(directory_ / "big.xml").size(), 1u);
}

// The collection that Debian's flam3-palette package installs, when it is installed here.
TEST(PaletteFile, ReadsThePackagedCollection) {
  const std::string path = "/usr/share/flam3/flam3-palettes.xml";
  if (!std::filesystem::exists(path)) {
    GTEST_SKIP() << path << " is not installed (apt-get install flam3-palette)";
  }
  const std::vector<Gradient> gradients = ReadPaletteFile(path);
  // An ASSERT, because the checks below index as far as 700 and must not run on a shorter vector.
  ASSERT_EQ(gradients.size(), 701u);
  // A set counts equal names once: 701 palettes, four of which share one name, leave 697 + 1 = 698
  // entries.
  std::set<std::string> names;
  for (std::size_t i = 0; i < gradients.size(); ++i) {
    EXPECT_EQ(gradients[i].number, i);
    names.insert(gradients[i].name);
  }
  // Four palettes without a name (3, 15, 32 and 46) share the placeholder; the rest are apart.
  EXPECT_EQ(names.size(), 698u);
  for (const std::size_t unnamed : {3, 15, 32, 46}) EXPECT_EQ(gradients[unnamed].name, "no-name");
  EXPECT_EQ(gradients[0].name, "south-sea-bather");
  EXPECT_EQ(gradients[6].name, "facial-treescape 6");
  EXPECT_EQ(gradients[127].name,
            "Apophysis-040426-1crabgrass from pat phillips patrx.deviantart.com");
  EXPECT_EQ(gradients[700].name, "040412-017");
  // Its first colour, 00b9eaeb, and the last of the last palette, 00014a2d.
  EXPECT_EQ(gradients[0].colors[0], (Rgb{0xb9, 0xea, 0xeb}));
  EXPECT_EQ(gradients[700].colors[255], (Rgb{0x01, 0x4a, 0x2d}));
  EXPECT_TRUE(ListPalettes(gradients).starts_with("0\tsouth-sea-bather\n1\tsky-flesh\n"));
}

}  // namespace
}  // namespace ifs
