/*
 * Feeds small definition texts to the parser and compares the entries, or the exact error message,
 * with expected values written beside them. Parsing tests work on strings alone and pass "t.ifs"
 * as the name that opens each message. The reader tests go through real files in a scratch
 * directory that the fixture class makes before each test and deletes after it. Reading gives back
 * the raw text and parsing turns text into entries, so the two halves are tested apart and share
 * only the error type and the size limit.
 */
#include "ifs/definition_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ifs/definition_file_reader.hpp"
#include "ifs/error.hpp"
#include "ifs/limits.hpp"

namespace ifs {
namespace {

// Turns the outcome of a parse into a string that a table can compare. A text that parses gives
// "no error", so a case that wrongly succeeds shows up as a plain mismatch. Exceptions outside the
// Error family pass through and fail the test that called.
std::string Message(std::string_view text) {
  try {
    ParseDefinitionFile(text, "t.ifs");
  } catch (const Error& error) {
    return error.what();
  }
  return "no error";
}

// Flattens a 2D map in the order its numbers stand in the file, a b c d e f p, so that one
// comparison covers the whole map. The matrix goes row by row. The third row and column are left
// out, which makes this unfit for 3D maps.
std::vector<long double> Numbers(const AffineMap& map) {
  return {map.linear[0][0],   map.linear[0][1],   map.linear[1][0], map.linear[1][1],
          map.translation[0], map.translation[1], map.weight};
}

struct ReadCase {
  const char* behaviour;
  const char* text;
  std::vector<std::vector<long double>> maps;  // a b c d e f p
};

TEST(DefinitionFile, ReadsEachRule) {
  // Every text here holds exactly one 2D entry, since the loop below looks at entries[0] alone.
  // Expected values that binary cannot hold exactly come from strtold, while 0.5 or 0.25 can be
  // written as they are.
  const ReadCase cases[] = {
      {"comment right after the brace and on a line of its own",
       "a { ; the brace's comment\n; a line of comment\n 0.5 0 0 0.5 0 0 1 ; after }\n}",
       {{0.5L, 0, 0, 0.5L, 0, 0, 1}}},
      {"commas, tabs and line ends separate numbers",
       "b {0.5,0,\t0,0.5\n,0,0,1}",
       {{0.5L, 0, 0, 0.5L, 0, 0, 1}}},
      {"a negative and a zero weight",
       "neg {\n 1 0 0 1 0 0 -0.25\n 0.5 0 0 0.5 1 1 1.25\n 0 0 0 0 0 0 0 }",
       {{1, 0, 0, 1, 0, 0, -0.25L}, {0.5L, 0, 0, 0.5L, 1, 1, 1.25L}, {0, 0, 0, 0, 0, 0, 0}}},
      {"the decimal forms, read as strtold reads them",
       "forms { .5 -.15 1e-3 -0.000003 +2. 1E+2 0.1 }",
       {{std::strtold(".5", nullptr), std::strtold("-.15", nullptr), std::strtold("1e-3", nullptr),
         std::strtold("-0.000003", nullptr), 2, 100, std::strtold("0.1", nullptr)}}},
      {"carriage returns and a byte-order mark",
       "\xEF\xBB\xBF"
       "crlf {\r\n 1 2 3 4 5 6 7\r\n}\r\n",
       {{1, 2, 3, 4, 5, 6, 7}}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.behaviour);
    const std::vector<Entry> entries = ParseDefinitionFile(c.text, "t.ifs");
    // The size checks are ASSERTs because the lines after them index into the vectors, and a wrong
    // size has to stop the test first.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].dimensions, Dimensions::k2D);
    ASSERT_EQ(entries[0].maps.size(), c.maps.size());
    for (std::size_t i = 0; i < c.maps.size(); ++i)
      EXPECT_EQ(Numbers(entries[0].maps[i]), c.maps[i]);
  }
}

TEST(DefinitionFile, NumbersAreTheNearestExtendedValues) {
  const Entry entry = ParseDefinitionFile("x { 0.1 -.15 .5 1e-3 0 0 0.3 }", "t.ifs")[0];
  // The nearest extended values, not doubles widened afterwards.
  EXPECT_EQ(entry.maps[0].linear[0][0], 0.1L);
  // Holds only where long double is wider than double. There the double nearest 0.1, once widened,
  // keeps its coarser rounding and differs from 0.1L, which is how a parser that went through
  // double would be caught.
  EXPECT_NE(entry.maps[0].linear[0][0], static_cast<long double>(0.1));
  EXPECT_EQ(entry.maps[0].linear[0][1], -0.15L);
  EXPECT_EQ(entry.maps[0].linear[1][0], 0.5L);
  EXPECT_EQ(entry.maps[0].linear[1][1], 0.001L);
  EXPECT_EQ(entry.maps[0].weight, 0.3L);
}

TEST(DefinitionFile, ThreeDimensionalEntryRowByRow) {
  // Covers both spellings of the mark, (3d) and (3D), with and without a space before the brace,
  // and a 2D entry in the same file. Solid holds 26 numbers, two maps of 13, with a comment
  // between them that must not disturb the count.
  const std::vector<Entry> entries = ParseDefinitionFile(
      "flat { 1 0 0 1 0 0 1 }\n"
      "Solid (3d) { 1 2 3  4 5 6  7 8 9  10 11 12  0.5 ; one map\n"
      " 0 0 0 0 0 0 0 0 0 0 0 0 0.5 }\n"
      "upper (3D){1 0 0 0 1 0 0 0 1 0 0 0 1}",
      "t.ifs");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].name, "Solid");
  EXPECT_EQ(entries[1].dimensions, Dimensions::k3D);
  EXPECT_EQ(entries[2].dimensions, Dimensions::k3D);
  ASSERT_EQ(entries[1].maps.size(), 2u);
  const AffineMap& map = entries[1].maps[0];
  // The values 1 to 12 tell rows from columns: linear[0][2] is the third number, 3, where reading
  // by columns would put 7 there.
  EXPECT_EQ(map.linear[0][2], 3);
  EXPECT_EQ(map.linear[1][0], 4);
  EXPECT_EQ(map.linear[2][1], 8);
  EXPECT_EQ(map.translation[0], 10);
  EXPECT_EQ(map.translation[2], 12);
  EXPECT_EQ(map.weight, 0.5L);
  EXPECT_EQ(entries[1].line, 2u);
}

TEST(DefinitionFile, KeepsEachEntrysOwnText) {
  const char* text =
      "; file comment\n"
      "one { ; first\n  1 0 0 1 0 0 1\n}  ; not part of it\n"
      "two (3D) {0 0 0 0 0 0 0 0 0 0 0 0 1}";
  const std::vector<Entry> entries = ParseDefinitionFile(text, "t.ifs");
  ASSERT_EQ(entries.size(), 2u);
  // The kept text runs from the name to the closing brace. The comment inside the braces stays,
  // and those before the entry and after its brace are dropped.
  EXPECT_EQ(entries[0].source, "one { ; first\n  1 0 0 1 0 0 1\n}");
  EXPECT_EQ(entries[0].line, 2u);
  EXPECT_EQ(entries[1].source, "two (3D) {0 0 0 0 0 0 0 0 0 0 0 0 1}");
  EXPECT_EQ(entries[1].line, 5u);
  // The kept text is itself a definition file that reads back to the same maps.
  EXPECT_EQ(ParseDefinitionFile(entries[0].source, "t.ifs")[0].maps, entries[0].maps);
}

// Which line a message names depends on the fault: a wrong count or an unclosed entry points at
// the line of the entry's name, a bad number at its own line. A word inside an entry counts as a
// bad number, like 'z', unless a brace follows it, like 'v', when it is taken as the start of the
// next entry.
TEST(DefinitionFile, ErrorsNameTheFileTheLineAndWhatWasExpected) {
  const struct {
    const char* behaviour;
    std::string text;
    std::string message;
  } cases[] = {
      {"a count that is no multiple names the entry's line", "\nfern {\n 1 2 3\n 4 5 6 7 8\n}",
       "t.ifs:2: the entry 'fern' has 8 numbers: expected a multiple of 7 (a b c d e f p)"},
      {"a 3D count", "s (3D) { 1 2 3 4 5 6 7 }",
       "t.ifs:1: the entry 's' has 7 numbers: expected a multiple of 13 (3 x 3 matrix, "
       "translation, p)"},
      {"a bad number names its own line", "x {\n1 2 3\n4 z 6 7\n}",
       "t.ifs:3: expected a number in the entry 'x', found 'z'"},
      {"forms strtold would take but that are no decimal number", "x {\n 0x1p3 0 0 0 0 0 1 }",
       "t.ifs:2: expected a number in the entry 'x', found '0x1p3'"},
      {"infinity", "x { 1 inf 0 0 0 0 1 }",
       "t.ifs:1: expected a number in the entry 'x', found 'inf'"},
      {"a number too large for the extended range", "x {\n\n 1e5000 0 0 0 0 0 1 }",
       "t.ifs:3: the number '1e5000' in the entry 'x' is out of range"},
      {"an empty entry names its line", "\n\ne { ; nothing\n}",
       "t.ifs:3: the entry 'e' is empty: expected maps of 7 (a b c d e f p) numbers"},
      {"an entry open at the end of the file", "a { 1 0 0 1 0 0 1 }\nu {\n 1 2 3 4 5 6 7\n",
       "t.ifs:2: the entry 'u' is not closed: expected '}'"},
      {"an entry open when the next one starts", "u {\n 1 2 3 4 5 6 7\nv {\n 1 2 3 4 5 6 7 }",
       "t.ifs:1: the entry 'u' is not closed: expected '}' before 'v' on line 3"},
      {"no brace after the name", "n\n 1 2 3",
       "t.ifs:2: expected '{' after the entry name 'n', found '1'"},
      {"a mark other than (3D)", "n (2D) { 1 }",
       "t.ifs:1: expected '(3D)' or '{' after the entry name 'n', found '(2D)'"},
      {"a stray brace", "{ 1 2 }", "t.ifs:1: expected an entry name, found '{'"},
      {"a brace inside an entry", "n { 1 { 2 }", "t.ifs:1: expected a number or '}', found '{'"},
      {"a control byte is shown escaped", "n \x1b[2J {",
       "t.ifs:1: expected '{' after the entry name 'n', found '\\x1B[2J'"},
      {"a C1 control or a stray byte in a name is refused and shown escaped",
       "n\xc2\x9b"
       "2J\x9b\\ { 1 }",
       "t.ifs:1: the entry name 'n\\xC2\\x9B2J\\x9B\\x5C' is not text: it holds a control "
       "character or a byte outside UTF-8"},
      {"a byte-order mark that does not start the file begins no name",
       "\f\xEF\xBB\xBF { 1 0 0 1 0 0 1 }",
       "t.ifs:1: the entry name '\xEF\xBB\xBF' begins with a byte-order mark"},
      {"a NUL byte, even in a comment", std::string("a { 1 0 0 1 0 0 1 }\nb { ; \0\n 1 }", 32),
       "t.ifs:2: expected text, found a NUL byte"},
      {"no entry at all", "; only a comment\n\n",
       "t.ifs:3: expected an entry NAME { numbers }, found none"},
      {"a name too long", std::string(kMaxNameBytes + 1, 'n') + " { 1 0 0 1 0 0 1 }",
       "t.ifs:1: the entry name '" + std::string(40, 'n') + "...' is longer than 128 bytes"},
      {"a name repeated but for case is an error at the second entry",
       "x { 1 0 0 1 0 0 1 }\ny { 1 0 0 1 0 0 1 }\n\nX { 1 0 0 1 0 0 1 }",
       "t.ifs:4: the entry 'X' repeats the name of the entry at line 1"},
      {"carriage returns alone end lines", "a { 1 0 0 1 0 0 1 }\r\rb {\r 1 z }",
       "t.ifs:4: expected a number in the entry 'b', found 'z'"},
      {"CR LF ends one line, not two", "; a comment\r\na {\r\n 1 z }",
       "t.ifs:3: expected a number in the entry 'a', found 'z'"},
      {"a comment ends at a carriage return", "; note\ra {\r1 z }",
       "t.ifs:3: expected a number in the entry 'a', found 'z'"},
      {"mixed line ends before a NUL byte", std::string("\n\r\r\n\r\0", 6),
       "t.ifs:5: expected text, found a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.behaviour);
    EXPECT_EQ(Message(c.text), c.message);
  }
}

TEST(DefinitionFile, HoldsItsLimits) {
  std::string maps;
  for (std::size_t i = 0; i < kMaxMaps; ++i) maps += "0.5 0 0 0.5 0 0 0.001\n";
  EXPECT_EQ(ParseDefinitionFile("many {" + maps + "}", "t.ifs")[0].maps.size(), kMaxMaps);
  EXPECT_EQ(Message("many {" + maps + "1 0 0 1 0 0 1 }"),
            "t.ifs:1: the entry 'many' has more than 4096 maps");
  // Blank text of this size also holds no entry, so the message shows that the size is what gets
  // reported. It carries no line number, as the fault belongs to the whole file.
  EXPECT_EQ(Message(std::string(kMaxFileBytes + 1, ' ')),
            "t.ifs: the file is larger than 16777216 bytes");
  std::string entries;
  for (std::size_t i = 0; i <= kMaxEntries; ++i) {
    entries += "e" + std::to_string(i) + "{0 0 0 0 0 0 1}\n";
  }
  EXPECT_EQ(Message(entries), "t.ifs:65537: the file has more than 65536 entries");
}

// The process id in the directory's name keeps test processes that run at the same time apart.
// Tests within one process reuse the path one after another, each starting from an empty directory
// because the last one removed it.
class DefinitionFileReader : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ =
        std::filesystem::temp_directory_path() / ("ifs_reader_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override {
    // Deleting files takes write and search permission on the directory that holds them, not on
    // the files, so locked.ifs can go although it has no permissions itself.
    std::filesystem::permissions(directory_, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(directory_);
  }
  // Inside this class the method's name hides the exception type of the same name, hence the
  // qualified ifs::ReadError in the handlers. Other errors are let through.
  std::string ReadError(const std::filesystem::path& path) {
    try {
      ReadDefinitionFile(path);
    } catch (const ifs::ReadError& error) {
      return error.what();
    }
    return "no read error";
  }
  std::filesystem::path directory_;
};

TEST_F(DefinitionFileReader, ReadsAFileWhole) {
  // Long enough that a reader stopping after one small buffer would return too little.
  const std::string content = "tri { 0.5 0 0 0.5 0 0 1 }\n" + std::string(200'000, ' ');
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is read back.
  std::ofstream(directory_ / "a.ifs", std::ios::binary) << content;
  EXPECT_EQ(ReadDefinitionFile(directory_ / "a.ifs"), content);
}

TEST_F(DefinitionFileReader, ACannotBeReadIsAReadError) {
  EXPECT_EQ(ReadError(directory_ / "missing.ifs"), "cannot read the definition file " +
                                                       (directory_ / "missing.ifs").string() +
                                                       ": No such file or directory");
  EXPECT_EQ(ReadError(directory_),
            "cannot read the definition file " + directory_.string() + ": Is a directory");
  std::ofstream(directory_ / "locked.ifs") << "x { 1 0 0 1 0 0 1 }";
  std::filesystem::permissions(directory_ / "locked.ifs", std::filesystem::perms::none);
  // Root reads the file regardless of its permissions.
  if (::geteuid() != 0) {
    EXPECT_EQ(ReadError(directory_ / "locked.ifs"), "cannot read the definition file " +
                                                        (directory_ / "locked.ifs").string() +
                                                        ": Permission denied");
  }
}

TEST_F(DefinitionFileReader, AFileLargerThanTheLimitIsRefusedUnread) {
  const std::filesystem::path path = directory_ / "large.ifs";
  // Creates the file, since resize_file works only on one that exists. The resize then sets the
  // length without this test having to write 16 MiB.
  std::ofstream(path) << "";
  std::filesystem::resize_file(path, kMaxFileBytes + 1);
  try {
    ReadDefinitionFile(path);
    FAIL() << "a large file was read";
  } catch (const ifs::ReadError&) {
    FAIL() << "a large file is readable, so no read error";
  } catch (const Error& error) {
    // The same wording as the parser's own size error, but with the path as the name.
    EXPECT_EQ(std::string(error.what()),
              path.string() + ": the file is larger than 16777216 bytes");
  }
}

}  // namespace
}  // namespace ifs
