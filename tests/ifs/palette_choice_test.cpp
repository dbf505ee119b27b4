/*
 * Checks how a line of text is turned into a palette, or into an error, by comparing the whole
 * outcome as one string. The fixture points an environment at a known collection, and Chosen
 * passes it to ChoosePalette and flattens the result to text. The tests then change the
 * environment or write further files to see which source answers. Two kinds of test do without the
 * fixture: one sets the process's own variable, the other reads the installed collection and is
 * skipped where there is none.
 */
#include "ifs/palette_choice.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ifs/error.hpp"
#include "tests/ifs/palette_text.hpp"

namespace ifs {
namespace {

using testing::PaletteElement;
using testing::PaletteFile;

const std::string kFixtures = IFS_FIXTURES;
// This must stay below kFixtures: variables of one source file are initialised in the order of
// their definitions, so higher up it would read a string that is not yet constructed.
const std::string kPalettes = kFixtures + "/palettes.xml";
const std::string kVariant = kFixtures + "/palettes-variant.xml";

// The leading :: is needed because inside ifs a plain testing finds ifs::testing, the namespace of
// the text helpers. GoogleTest builds a new fixture object for each test, so what one test puts in
// environment_ does not reach the next.
class PaletteChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test processes that run at the same time out of each other's
    // directories. Tests within one process run in turn and can reuse the path, since TearDown
    // removes it.
    directory_ = std::filesystem::temp_directory_path() /
                 ("ifs_palette_choice_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
    environment_.installed_path = kPalettes;
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string Write(const std::string& name, const std::string& content) {
    const std::filesystem::path path = directory_ / name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file, so the content is on disk before the caller gets the path.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  // "number name source" of the choice, or the message of the error, marked by its kind.
  std::string Chosen(std::string_view choice) {
    // Handlers are tried in order, so the one for ReadError has to come first; behind the more
    // general Error it could be passed over, and the prefix would no longer tell the kinds apart.
    try {
      const ChosenPalette chosen = ChoosePalette(choice, environment_);
      return std::to_string(chosen.gradient.number) + " " + chosen.gradient.name + " " +
             chosen.source;
    } catch (const ReadError& error) {
      return std::string("ReadError: ") + error.what();
    } catch (const Error& error) {
      return std::string("Error: ") + error.what();
    }
  }

  std::filesystem::path directory_;
  PaletteEnvironment environment_;
};

TEST_F(PaletteChoice, FindsByNumberNameFileAndFileWithKey) {
  EXPECT_EQ(Chosen("7"), "7 Bands " + kPalettes);
  // A number is matched by value, so leading zeros make no difference.
  EXPECT_EQ(Chosen("007"), "7 Bands " + kPalettes);
  EXPECT_EQ(Chosen("RAMP"), "0 ramp " + kPalettes);
  EXPECT_EQ(Chosen("bAnDs"), "7 Bands " + kPalettes);
  // Only the ASCII letters change case here. The é has the same bytes as in the file, so this does
  // not show how an upper-case É would be treated.
  EXPECT_EQ(Chosen("CR\u00e9PUSCULE"), "12 Cr\u00e9puscule " + kPalettes);
  // A file alone gives its first palette; FILE:KEY a palette of it by name or by number.
  EXPECT_EQ(Chosen(kVariant), "0 ramp " + kVariant);
  EXPECT_EQ(Chosen(kVariant + ":bands"), "7 Bands " + kVariant);
  EXPECT_EQ(Chosen(kVariant + ":12"), "12 Cr\u00e9puscule " + kVariant);
  // The colours come with the choice.
  EXPECT_EQ(ChoosePalette("12", environment_).gradient.colors[255],
            (Rgb{255 * 5 % 256, 255 * 11 % 256, (255 * 3 + 7) % 256}));
}

TEST_F(PaletteChoice, TheVariableNamesTheCollectionInstead) {
  const std::string other = Write("other.xml", PaletteFile(PaletteElement("7", "seven")));
  environment_.collection_variable = other;
  // Both collections have a palette 7, so the name seven instead of Bands shows which one was
  // read.
  EXPECT_EQ(Chosen("7"), "7 seven " + other);
  EXPECT_EQ(Chosen("Seven"), "7 seven " + other);
  // Set but empty, it is as if unset.
  environment_.collection_variable = "";
  EXPECT_EQ(Chosen("7"), "7 Bands " + kPalettes);
}

TEST_F(PaletteChoice, AMissingCollectionSaysWhereItLookedAndHowToGetOne) {
  const std::string missing = (directory_ / "missing.xml").string();
  environment_.installed_path = missing;
  EXPECT_EQ(Chosen("fire"),
            "ReadError: cannot look up the palette 'fire': cannot read the palette collection " +
                missing +
                ": No such file or directory; install the flam3-palette package, or set "
                "FERN_PALETTES to a palette file");
  // Both settings now hold the same missing path, so only the words in brackets show that the
  // variable was followed.
  environment_.collection_variable = missing;
  EXPECT_EQ(Chosen("3"),
            "ReadError: cannot look up the palette 3: cannot read the palette collection (named "
            "by FERN_PALETTES) " +
                missing +
                ": No such file or directory; install the flam3-palette package, or set "
                "FERN_PALETTES to a palette file");
  // A file that exists but cannot be read is that file's read error; FILE alone needs no
  // collection.
  EXPECT_EQ(Chosen(kPalettes), "0 ramp " + kPalettes);
  EXPECT_EQ(Chosen(kVariant + ":7"), "7 Bands " + kVariant);
  // The collection for a listing.
  EXPECT_THROW(ReadPaletteCollection(environment_), ReadError);
  environment_.collection_variable = kVariant;
  EXPECT_EQ(ListPalettes(ReadPaletteCollection(environment_).gradients),
            "0\tramp\n7\tBands\n12\tCr\u00e9puscule\n");
}

TEST_F(PaletteChoice, NothingMatchingSaysWhatItTriedAndShowsTwentyNames) {
  EXPECT_EQ(Chosen("fire"), "Error: no file 'fire', and " + kPalettes +
                                " has no palette named 'fire'; its palettes are: ramp, Bands, "
                                "Cr\u00e9puscule");
  // 8 lies inside the range and still fails: the palettes are 0, 7 and 12, and the message gives
  // just the lowest and the highest number.
  EXPECT_EQ(Chosen("8"), "Error: " + kPalettes +
                             " has no palette numbered 8; its numbers run "
                             "from 0 to 12");
  // Twenty digits are more than 64 bits can hold. The text must still be read as a number, not as
  // a name, and be shown digit for digit.
  EXPECT_EQ(Chosen("99999999999999999999"),
            "Error: " + kPalettes +
                " has no palette numbered 99999999999999999999; its numbers run from 0 to 12");
  // A name has to match in full: ram does not find ramp.
  EXPECT_EQ(Chosen(kVariant + ":ram"),
            "Error: " + kVariant +
                " has no palette named 'ram'; its palettes are: ramp, Bands, "
                "Cr\u00e9puscule");
  EXPECT_EQ(Chosen(kVariant + ":"),
            "Error: expected a palette number or name after '" + kVariant + ":', found nothing");
  EXPECT_EQ(Chosen(""),
            "Error: expected a palette (a number, a name, FILE or FILE:NAME), found nothing");
  EXPECT_EQ(Chosen("\x1B]0;x"), "Error: no file '\\x1B]0;x', and " + kPalettes +
                                    " has no palette named '\\x1B]0;x'; its palettes are: ramp, "
                                    "Bands, Cr\u00e9puscule");

  std::string many;
  // The names run from p0 to p24, so the message lists the first 20 and counts the other 5.
  for (int i = 0; i < 25; ++i)
    many += PaletteElement(std::to_string(i), std::string("p").append(std::to_string(i)));
  environment_.installed_path = Write("many.xml", PaletteFile(many));
  EXPECT_EQ(Chosen("q"), "Error: no file 'q', and " + environment_.installed_path.string() +
                             " has no palette named 'q'; its palettes are: p0, p1, p2, p3, p4, "
                             "p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, p16, p17, p18, "
                             "p19 and 5 more");
}

TEST_F(PaletteChoice, APlaceholderNameIsChosenOnlyWhenOnePaletteHasIt) {
  environment_.installed_path =
      Write("unnamed.xml", PaletteFile(PaletteElement("3", "no-name") + PaletteElement("4", "a") +
                                       PaletteElement("15", "no-name")));
  EXPECT_EQ(Chosen("NO-NAME"), "Error: 'NO-NAME' names 2 palettes of " +
                                   environment_.installed_path.string() +
                                   ", numbered 3, 15; choose one by its number");
  EXPECT_EQ(Chosen("15"), "15 no-name " + environment_.installed_path.string());
  const std::string one = Write("one.xml", PaletteFile(PaletteElement("9", "no-name")));
  EXPECT_EQ(Chosen(one + ":no-name"), "9 no-name " + one);
}

TEST(PaletteEnvironment, TakesTheVariableFromTheProcess) {
  // OfProcess has to look the variable up at every call, as the value changes between the calls
  // below. The fixture's tests do not depend on it, because they fill in environment_ by hand.
  ASSERT_EQ(::setenv("FERN_PALETTES", "/some/palettes.xml", 1), 0);
  EXPECT_EQ(PaletteEnvironment::OfProcess().collection_variable, "/some/palettes.xml");
  ASSERT_EQ(::unsetenv("FERN_PALETTES"), 0);
  EXPECT_EQ(PaletteEnvironment::OfProcess().collection_variable, std::nullopt);
  EXPECT_EQ(PaletteEnvironment::OfProcess().installed_path, kPaletteCollectionPath);
}

// The readings in order: a file first, then FILE:KEY with the longest FILE, then a number, then
// a name; a directory is never taken for a file.
TEST_F(PaletteChoice, ReadsTheChoiceInItsOrder) {
  const std::filesystem::path before = std::filesystem::current_path();
  // File names in the choices below are relative, so they resolve here. The fixture paths must be
  // absolute for this test, or kVariant would no longer be found.
  std::filesystem::current_path(directory_);
  // The number inside is 70, not 7, so the result shows whether the file or the number won.
  Write("7", PaletteFile(PaletteElement("70", "file seven")));
  std::filesystem::create_directory(directory_ / "ramp");
  // With both files present, p:7:ramp can be split in two ways: file p with key 7:ramp, or file
  // p:7 with key ramp. The different numbers, 1 and 2, tell which split was used.
  const std::string short_file = Write("p", PaletteFile(PaletteElement("1", "7:ramp")));
  const std::string long_file = Write("p:7", PaletteFile(PaletteElement("2", "ramp")));
  environment_.installed_path = kVariant;
  EXPECT_EQ(Chosen("7"), "70 file seven 7");
  // Text past a NUL is never dropped to make a file name.
  EXPECT_EQ(Chosen(std::string_view("7\0x", 3)), "Error: no file '7\\x00x', and " + kVariant +
                                                     " has no palette named '7\\x00x'; its "
                                                     "palettes are: ramp, Bands, Cr\u00e9puscule");
  EXPECT_EQ(Chosen("ramp"), "0 ramp " + kVariant);
  EXPECT_EQ(Chosen("p:7:ramp"), "2 ramp p:7");
  EXPECT_EQ(Chosen("p:7:RAMP"), "2 ramp p:7");
  std::filesystem::remove(long_file);
  EXPECT_EQ(Chosen("p:7:ramp"), "1 7:ramp p");
  // Where no prefix is a file, the whole is a name of the collection.
  EXPECT_EQ(Chosen("q:12"), "Error: no file 'q:12', and " + kVariant +
                                " has no palette named 'q:12'; its palettes are: ramp, Bands, "
                                "Cr\u00e9puscule");
  // TearDown is about to remove the current directory, so the old one is restored first. The
  // checks above are EXPECTs, which carry on after a failure; an ASSERT would return before this
  // line.
  std::filesystem::current_path(before);
}

// The collection that Debian's flam3-palette package installs, when it is installed here.
TEST(PaletteChoiceInstalled, FindsThePackagedPalettes) {
  if (!std::filesystem::exists(kPaletteCollectionPath)) {
    GTEST_SKIP() << kPaletteCollectionPath << " is not installed (apt-get install flam3-palette)";
  }
  const PaletteEnvironment environment;
  const ChosenPalette by_name = ChoosePalette("South-Sea-Bather", environment);
  EXPECT_EQ(by_name.gradient.number, 0u);
  EXPECT_EQ(by_name.source, kPaletteCollectionPath);
  EXPECT_EQ(ChoosePalette("700", environment).gradient.name, "040412-017");
  EXPECT_EQ(ChoosePalette("facial-treescape 6", environment).gradient.number, 6u);
}

}  // namespace
}  // namespace ifs
