// fern-render drawing the entries of IFS definition files, and density pictures, as a person at a
// shell uses it: the list of a file, the errors, the picture read back and checked against what
// can be worked out by hand, and the texts that let the picture be made again.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fern/memory_canvas.hpp"
#include "fern/press.hpp"
#include "harness/files.hpp"
#include "harness/process.hpp"
#include "png_file.hpp"

namespace fern_render_test {
namespace {

namespace fs = std::filesystem;
using harness::Finished;

const std::string kProgram = FERN_RENDER_PATH;
const std::string kClassic = std::string(IFS_FIXTURES) + "/classic.ifs";
const std::string kPyramid = std::string(IFS_FIXTURES) + "/pyramid.ifs";

using harness::ReadFile;
using harness::WriteFile;

// GoogleTest builds a new fixture object for each test, so each has its own scratch folder and can
// reuse names such as out.png. Render and InShell are static because they need nothing from that
// folder; a test passes them full paths made with Path.
class FernRenderIfs : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return scratch_.Path(name); }
  std::set<std::string> Entries() const { return scratch_.Names(); }

  static Finished Render(std::vector<std::string> args, bool unprivileged = false) {
    args.insert(args.begin(), kProgram);
    return harness::Run({.command = args, .unprivileged = unprivileged});
  }

  // Runs `script` in a shell in which "$0" "$@" is fern-render with `args`.
  static Finished InShell(const std::string& script, std::vector<std::string> args) {
    // The word after the script of "sh -c" becomes $0 and the following ones $1, $2 and so on.
    // Paths travel as arguments and are not pasted into the script, so they need no quoting of
    // their own.
    args.insert(args.begin(), {"/bin/sh", "-c", script, kProgram});
    return harness::Run({.command = args});
  }

  // Renders into `name` in the test directory and reads the picture back.
  PngFile RenderPng(std::vector<std::string> args, const std::string& name = "out.png") {
    args.insert(args.end(), {"--output", Path(name)});
    const Finished run = Render(args);
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    // After a failure the caller gets an empty PngFile, so a test that indexes into the values
    // checks their size first.
    EXPECT_TRUE(run.Exited(0)) << run.err;
    const std::optional<PngFile> png = ReadPng(Path(name));
    EXPECT_TRUE(png.has_value());
    return png.value_or(PngFile{});
  }

  harness::ScratchFolder scratch_{"fern-render-ifs-test"};
  // A reference into scratch_, which must therefore stay declared before it: members are
  // initialised in the order of their declaration.
  const fs::path& dir_ = scratch_.Dir();
};

// The list has one line for each entry: name, number of maps and dimension, parted by tabs. The
// second run swaps the options and joins the file to --ifs with an equals sign, so both spellings
// and both orders are covered.
TEST_F(FernRenderIfs, ListsTheEntriesOfAFile) {
  const Finished classic = Render({"--ifs", kClassic, "--list"});
  EXPECT_TRUE(classic.Exited(0)) << classic.err;
  EXPECT_EQ(classic.out,
            "fern\t4\t2D\nbinary\t3\t2D\ncoral\t4\t2D\ncrystal\t7\t2D\ndragon\t2\t2D\n"
            "floor\t8\t2D\nkoch\t4\t2D\nspiral\t2\t2D\nswirl\t2\t2D\ntree\t4\t2D\n"
            "triangle\t3\t2D\nzigzag\t2\t2D\n");
  EXPECT_EQ(classic.err, "");
  const Finished pyramid = Render({"--list", "--ifs=" + kPyramid});
  EXPECT_TRUE(pyramid.Exited(0)) << pyramid.err;
  EXPECT_EQ(pyramid.out, "pyramid\t4\t3D\n");
}

TEST_F(FernRenderIfs, NamesAreComparedWithoutRegardToCaseBeyondAscii) {
  // The literal is split after \x9f because a hex escape takes in all hex digits that follow: the
  // "e" of the name would otherwise become part of the escape.
  WriteFile(Path("fern.ifs"),
            "foug\xc3\xa8re { 0.5 0 0 0.5 0 0 1 }\nStra\xc3\x9f"
            "e { 0 0 0 0 0 0 1 }\n");
  const PngFile png =
      RenderPng({"--ifs", Path("fern.ifs"), "--name", "FOUG\xc3\x88RE", "--seed", "1"});
  // The name was asked for in capitals, yet the comment must give it as the file spells it.
  EXPECT_NE(png.texts.at("Comment").find("--name 'foug\xc3\xa8re'"), std::string::npos);
  WriteFile(Path("twice.ifs"),
            "foug\xc3\xa8re { 0 0 0 0 0 0 1 }\nFOUG\xc3\x88RE { 0 0 0 0 0 0 1 }\n");
  // Listing alone must already refuse the file, with no entry chosen: the two names differ only in
  // the case of a letter outside ASCII.
  const Finished twice = Render({"--ifs", Path("twice.ifs"), "--list"});
  EXPECT_TRUE(twice.Exited(2));
  EXPECT_EQ(twice.err,
            "fern-render: " + Path("twice.ifs") +
                ":2: the entry 'FOUG\xc3\x88RE' repeats the name of the entry at line 1.\n");
}

TEST_F(FernRenderIfs, StandardInputIsADefinitionFileToo) {
  // Here the input is a pipe, which cannot be rewound; further down it is a redirected file, which
  // can.
  const Finished piped = InShell("cat \"$1\" | \"$0\" --ifs - --list", {kClassic});
  EXPECT_TRUE(piped.Exited(0)) << piped;
  EXPECT_EQ(piped.out, Render({"--ifs", kClassic, "--list"}).out);

  const PngFile from_file =
      RenderPng({"--ifs", kClassic, "--name", "dragon", "--seed", "3"}, "file.png");
  const Finished from_input =
      InShell("exec \"$0\" --ifs - --name dragon --seed 3 --output \"$1\" < \"$2\"",
              {Path("in.png"), kClassic});
  ASSERT_TRUE(from_input.Exited(0)) << from_input;
  const std::optional<PngFile> png = ReadPng(Path("in.png"));
  ASSERT_TRUE(png.has_value());
  // Pixels and source text must agree, but not the files as a whole: the Comment names the input
  // as "-" in one and by its path in the other.
  EXPECT_TRUE(png->rgb == from_file.rgb);
  EXPECT_EQ(png->texts.at("Source"), from_file.texts.at("Source"));
  EXPECT_NE(png->texts.at("Comment").find(" --ifs - --name dragon"), std::string::npos);

  const struct {
    std::string file;
    std::string message;
  } closed[] = {
      {"-", "cannot read the definition file standard input: standard input is closed."},
      {"/dev/stdin", "cannot read the definition file /dev/stdin: standard input is closed."},
  };
  for (const auto& c : closed) {
    SCOPED_TRACE(c.file);
    // "<&-" starts the program with descriptor 0 closed, which is not the same as empty input.
    // Both spellings of standard input must report that in the same words, with status 1.
    const Finished run = InShell("exec \"$0\" \"$@\" <&-", {"--ifs", c.file, "--list"});
    EXPECT_TRUE(run.Exited(1)) << run;
    EXPECT_EQ(run.err, "fern-render: " + c.message + "\n");
    EXPECT_EQ(run.out, "");
  }
}

// A file at the size limit, of the smallest maps: its maps are kept as their numbers, so that
// reading it takes at most twelve times its size; where even that does not fit, one sentence.
TEST_F(FernRenderIfs, ALargeFileIsReadWithinTwelveTimesItsSizeOrRefusedInOneSentence) {
#ifdef FERN_SANITIZE
  GTEST_SKIP() << "the sanitizers' own memory hides the program's";
#endif
  std::string text;
  // Each map line is 14 bytes, so an entry's maps take 4096 * 14 = 57,344 bytes. With names and
  // braces, 292 entries come to 16,746,966 bytes, just under the limit of 16,777,216; one more
  // entry would pass it.
  for (int e = 0; e < 292; ++e) {
    text += "e" + std::to_string(e) + " {\n";
    for (int m = 0; m < 4096; ++m) text += "1 1 1 1 1 1 1\n";
    text += "}\n";
  }
  ASSERT_LE(text.size(), std::size_t{16} << 20);
  WriteFile(Path("big.ifs"), text);
  WriteFile(Path("small.ifs"), "a { 1 0 0 1 0 0 1 }\n");
  // The run on a tiny file is the baseline: subtracting its peak leaves what reading the big file
  // cost, without the memory that the program needs in any case.
  const Finished small = Render({"--ifs", Path("small.ifs"), "--list"});
  const Finished big = Render({"--ifs", Path("big.ifs"), "--list"});
  ASSERT_TRUE(small.Exited(0) && big.Exited(0)) << big;
  EXPECT_EQ(std::count(big.out.begin(), big.out.end(), '\n'), 292);
  EXPECT_LE(big.PeakResidentBytes() - small.PeakResidentBytes(), 12 * text.size())
      << "reading took " << big.PeakResidentBytes() << " bytes";

  // The shell's limit is in units of 1024 bytes, about 61 MB of address space, and exec hands it
  // on to the program. That is far below the 201 MB or so that twelve times the file allows, so
  // the run must end in the one sentence and print no partial list.
  const Finished limited =
      InShell("ulimit -v 60000; exec \"$0\" \"$@\"", {"--ifs", Path("big.ifs"), "--list"});
  EXPECT_TRUE(limited.Exited(1)) << limited;
  EXPECT_EQ(limited.err, "fern-render: not enough memory to read the definition file \"" +
                             Path("big.ifs") + "\".\n");
  EXPECT_EQ(limited.out, "");
}

TEST_F(FernRenderIfs, DefinitionFileErrorsAreOneSentenceTheirStatusAndNoFile) {
  const std::string bad = Path("bad.ifs");
  const std::string names =
      "fern, binary, coral, crystal, dragon, floor, koch, spiral, swirl, tree, triangle, zigzag";
  const bool root = geteuid() == 0;
  // Twenty-five entries, of which the message names the first twenty. The list built here ends in
  // a comma and a blank, so that "and 5 more" can follow directly.
  std::string many, first_twenty;
  for (int i = 0; i < 25; ++i) {
    many += "e" + std::to_string(i) + " { 0 0 0 0 0 0 1 }\n";
    if (i < 20) first_twenty += "e" + std::to_string(i) + ", ";
  }
  // Status 1 stands for a file that could not be read, status 2 for one whose content, or the
  // entry asked of it, is wrong. Line numbers in the messages count from 1 and include empty
  // lines; a carriage return alone ends a line too.
  const struct {
    const char* name;
    // Left empty, no bad.ifs is written, and the folder must then be empty after the run as well.
    std::string content;  // of bad.ifs, if any
    // Some arguments hold raw control bytes, which a terminal would act on; the message must show
    // them spelled out, as in \x1B and \xC2\x9B.
    std::vector<std::string> args;
    bool unprivileged;
    int status;
    // Without the program's name and the full stop, which the check adds. Step 1024 in the
    // expanding cases follows from the map x' = 2x + 1: from 0 it gives 2^n - 1 after n steps, and
    // 2^1024 is the first power of two too large for a double.
    std::string message;
  } cases[] = {
      {"missing",
       "",
       {"--ifs", Path("missing.ifs")},
       false,
       1,
       "cannot read the definition file " + Path("missing.ifs") + ": No such file or directory"},
      {"a directory",
       "",
       {"--ifs", dir_.string()},
       false,
       1,
       "cannot read the definition file " + dir_.string() + ": Is a directory"},
      {"no permission",
       "a { 0 0 0 0 0 0 1 }",
       {"--ifs", bad},
       true,
       1,
       "cannot read the definition file " + bad + ": Permission denied"},
      {"a control character in the file name",
       "",
       {"--ifs", Path("\x1b[2J\xc2\x9b.ifs")},
       false,
       1,
       "cannot read the definition file " + Path("\\x1B[2J\\xC2\\x9B.ifs") +
           ": No such file or directory"},
      {"a count of numbers that is no multiple of 7",
       "\n\na {\n 1 2 3\n 4 5 6\n}\n",
       {"--ifs", bad},
       false,
       2,
       bad + ":3: the entry 'a' has 6 numbers: expected a multiple of 7 (a b c d e f p)"},
      {"a word where a number goes",
       "a {\n 0 0 0 0 0 0 1\n 0 x 0 0 0 0 1 }",
       {"--ifs", bad},
       false,
       2,
       bad + ":3: expected a number in the entry 'a', found 'x'"},
      {"a name not found",
       "",
       {"--ifs", kClassic, "--name", "nope\xc2\x9b"},
       false,
       2,
       kClassic + " has no entry named 'nope\\xC2\\x9B'; its entries are: " + names},
      {"several entries and no name",
       "",
       {"--ifs", kClassic},
       false,
       2,
       kClassic + " holds 12 entries, so one must be named: " + names},
      {"names equal but for case",
       "x { 0 0 0 0 0 0 1 }\nX { 0 0 0 0 0 0 1 }",
       {"--ifs", bad, "--name", "X"},
       false,
       2,
       bad + ":2: the entry 'X' repeats the name of the entry at line 1"},
      {"a name not found among many",
       many,
       {"--ifs", bad, "--name", "nope"},
       false,
       2,
       bad + " has no entry named 'nope'; its entries are: " + first_twenty +
           "and 5 more; --list shows them all"},
      {"line ends of carriage returns alone",
       "a {\r 0 0 0 0 0 0 1\r 0 x 0 0 0 0 1 }",
       {"--ifs", bad},
       false,
       2,
       bad + ":3: expected a number in the entry 'a', found 'x'"},
      {"a map that expands, fitted",
       "grow { 2 0 0 2 1 1 1 }",
       {"--ifs", bad},
       false,
       2,
       "the points of the entry 'grow' leave the finite numbers at step 1024: one of its maps "
       "expands"},
      {"a map that expands, in a view",
       "grow { 2 0 0 2 1 1 1 }",
       {"--ifs", bad, "--view", "0,0,1,1", "--style", "density"},
       false,
       2,
       "the points of the entry 'grow' leave the finite numbers at step 1024: one of its maps "
       "expands"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed before each case, so that a case without content finds no file, and so that the
    // unreadable file of an earlier case does not stand in the way of writing a new one.
    fs::remove(bad);
    // A file that its reader may not read: root's own, read by another user; or, for a run
    // that is not root's, one that not even its owner may read.
    if (!c.content.empty()) {
      WriteFile(bad, c.content);
      fs::permissions(bad, c.unprivileged && !root ? fs::perms::none : fs::perms(0600));
    }
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--seed", "1", "--output", Path("out.png")});
    // Only root can switch to another user. In any other run the case relies on the file's
    // permissions alone.
    const Finished run = Render(args, c.unprivileged && root);
    // A build folder closed to other users says nothing about the message under test, so the case
    // is passed over with a note and not failed.
    if (run.Exited(126)) {
      std::cerr << "skipped \"" << c.name << "\": an unprivileged user cannot reach " << kProgram
                << "\n";
      continue;
    }
    EXPECT_TRUE(run.Exited(c.status)) << run << " " << run.err;
    EXPECT_EQ(run.err, "fern-render: " + c.message + ".\n");
    EXPECT_EQ(Entries().count("out.png"), 0u);
    // Apart from bad.ifs nothing may remain, which also catches a temporary file under a name the
    // test does not know.
    EXPECT_EQ(Entries().size(), c.content.empty() ? 0u : 1u) << "a temporary file was left";
  }
}

// The text of the entry `name` of a definition file, from its name to its closing brace.
std::string EntryText(const std::string& file, const std::string& name) {
  const std::string text = ReadFile(file);
  // The line end before the name keeps a longer name with the same ending from matching, and the 1
  // added steps over it. The entry must therefore not stand on the file's first line, and its text
  // may hold no closing brace before the last.
  const std::size_t start = text.find("\n" + name + " {") + 1;
  return text.substr(start, text.find('}', start) + 1 - start);
}

// Splits at white space only and does not understand quotes, so it can take a Comment apart only
// while no argument in it needed quoting.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST_F(FernRenderIfs, TheSameBytesEveryRunAndItsTextsDrawThePictureAgain) {
  // Some values are deliberately not in their final form: the Comment checked below must turn
  // "Binary" into the file's "binary" and 1.50 into 1.5, and put the options in its own order.
  const std::vector<std::string> args = {
      "--ifs",         kClassic, "--name",   "Binary",    "--seed",  "5",         "--width", "120",
      "--height",      "90",     "--points", "200000",    "--style", "density",   "--gamma", "1.50",
      "--supersample", "2",      "--color",  "255,200,0", "--view",  "-1,0,1,2.5"};
  const PngFile first = RenderPng(args, "first.png");
  RenderPng(args, "second.png");
  // The runs differ only in time and output name, so whole files being equal shows that neither
  // gets into the picture.
  EXPECT_EQ(ReadFile(Path("first.png")), ReadFile(Path("second.png")));

  const std::string comment = first.texts.at("Comment");
  EXPECT_EQ(comment, "fern-render --seed 5 --width 120 --height 90 --points 200000 --ifs " +
                         kClassic +
                         " --name binary --view -1,0,1,2.5 --style density --color 255,200,0 "
                         "--gamma 1.5 --supersample 2");
  EXPECT_EQ(first.texts.at("Source"), EntryText(kClassic, "binary"));
  EXPECT_EQ(first.text_chunks.at("Source"), "tEXt");

  // The entry's own text, saved, and the command line repeated with it draw the same picture.
  WriteFile(Path("binary.ifs"), first.texts.at("Source"));
  std::vector<std::string> again = Words(comment);
  ASSERT_EQ(again.front(), "fern-render");
  again.erase(again.begin());
  // Replaces the word after --ifs with the saved file, which holds the single entry "binary". The
  // program's name was dropped above because Render puts its own in front.
  again[std::find(again.begin(), again.end(), "--ifs") - again.begin() + 1] = Path("binary.ifs");
  const PngFile redrawn = RenderPng(again, "again.png");
  // Only the pixels are compared: the Comment of the new picture names another definition file.
  EXPECT_TRUE(redrawn.values == first.values);

  std::vector<std::string> other_seed = args;
  // The first argument that is exactly "5" is the seed. A changed seed must change the picture, or
  // the equalities above would prove little.
  other_seed[std::find(args.begin(), args.end(), "5") - args.begin()] = "6";
  EXPECT_FALSE(RenderPng(other_seed, "other.png").values == first.values);
}

TEST_F(FernRenderIfs, TextBeyondAsciiIsKeptInTheChunkThatHoldsIt) {
  // A name in UTF-8 needs iTXt; a byte of a Latin-1 comment goes into tEXt as it is.
  const std::string utf8 = "foug\xc3\xa8re { ; \xe2\x80\x94\n 0.5 0 0 0.5 0 0 1 }";
  // The byte E9 is a letter in Latin-1, but followed by a line end it is not valid UTF-8, so this
  // text cannot be taken for UTF-8.
  const std::string latin1 = "cafe { ; caf\xe9\n 0.5 0 0 0.5 0 0 1 }";
  // The comment line in front of the entry must not turn up in Source, which starts at the entry's
  // name.
  WriteFile(Path("utf8.ifs"), "; a leaf\n" + utf8 + "\n");
  WriteFile(Path("latin1.ifs"), latin1);
  const PngFile leaf = RenderPng({"--ifs", Path("utf8.ifs"), "--seed", "1", "--points", "10"});
  EXPECT_EQ(leaf.texts.at("Source"), utf8);
  EXPECT_EQ(leaf.text_chunks.at("Source"), "iTXt");
  // The Comment repeats the entry's name, so it needs the same kind of chunk as the source text.
  EXPECT_EQ(leaf.text_chunks.at("Comment"), "iTXt");
  EXPECT_NE(leaf.texts.at("Comment").find(" --name 'foug\xc3\xa8re'"), std::string::npos);
  const PngFile cafe = RenderPng({"--ifs", Path("latin1.ifs"), "--seed", "1", "--points", "10"});
  EXPECT_EQ(cafe.texts.at("Source"), latin1);
  EXPECT_EQ(cafe.text_chunks.at("Source"), "tEXt");
}

// The number of the chain's first `points` plotted points that the first of two maps makes, by
// hand: the generator's reals after the 100 unplotted ones, against the weight of the first map.
std::uint64_t FirstMapHits(std::uint32_t seed, std::uint64_t points, long double weight) {
  // The C++ standard fixes the sequence of mt19937 for a given seed, so this count is the same on
  // every platform.
  std::mt19937 generator(seed);
  for (int i = 0; i < 100; ++i) generator();
  std::uint64_t hits = 0;
  for (std::uint64_t i = 0; i < points; ++i) {
    // Scales a 32-bit draw to [0, 1) and adds 1 if it does not exceed the weight. For 0.3 the
    // bound is 0.3 * 2^32 = 1288490188.8: a draw of 1288490188 goes to the first map, 1288490189
    // to the second.
    hits += static_cast<long double>(generator() * 0x1p-32) <= weight;
  }
  return hits;
}

TEST_F(FernRenderIfs, ADensityPictureOfTwoMapsShowsTheCountsWorkedOutByHand) {
  // Each map sends every point to one spot: (0.25, 0.5), the left pixel, and (0.75, 0.5), the
  // right one. The weights leave 0.2 over, which goes to the last map.
  WriteFile(Path("two.ifs"), "two {\n 0 0 0 0 0.25 0.5 0.3\n 0 0 0 0 0.75 0.5 0.5\n}\n");
  const std::uint64_t points = 1000;
  const std::uint64_t left = FirstMapHits(11, points, 0.3L);
  const std::uint64_t right = points - left;
  // About 300 of the 1000 are expected. The wide bounds check the count made by hand before the
  // program is measured against it, and make sure that both pixels are lit.
  ASSERT_GT(left, 200u);
  ASSERT_LT(left, 400u);
  const std::vector<std::string> args = {"--ifs",    Path("two.ifs"),
                                         "--seed",   "11",
                                         "--points", std::to_string(points),
                                         "--width",  "2",
                                         "--height", "1",
                                         "--view",   "0,0,1,1",
                                         "--style",  "density",
                                         "--gamma",  "1",
                                         "--color",  "255,255,255"};
  // Options are added behind the common ones; each call overwrites out.png, which has been read
  // into memory by then.
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), args.begin(), args.end());
    return RenderPng(more);
  };

  const PngFile wide = with({"--depth", "16"});
  ASSERT_EQ(wide.bit_depth, 16);
  ASSERT_EQ(wide.channels, 3);
  ASSERT_EQ(wide.values.size(), 6u);
  // Both pixels lit: the mean count m is points / 2, and the brightness, at gamma 1 and exposure
  // 1, log(1 + n / m) / log(9), at most 1.
  const double mean = static_cast<double>(points) / 2;
  for (int pixel = 0; pixel < 2; ++pixel) {
    const double n = static_cast<double>(pixel == 0 ? left : right);
    const double expected = 65535 * std::min(1.0, std::log(1 + n / mean) / std::log(9.0));
    // The colour is white, so all three channels carry the brightness unchanged.
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(wide.values[pixel * 3 + c], expected, 1.0) << "pixel " << pixel;
    }
  }

  const PngFile narrow = with({});
  ASSERT_EQ(narrow.bit_depth, 8);
  ASSERT_EQ(narrow.values.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    // Since 65535 = 255 * 257, dividing by 257 takes 16 bits to 8, and adding 128 first rounds to
    // the nearest: 14,018 becomes 14,146 / 257 = 55.
    EXPECT_EQ(narrow.values[i], (wide.values[i] + 128) / 257) << i;
  }

  const PngFile clear = with({"--background", "transparent", "--depth", "16"});
  ASSERT_EQ(clear.channels, 4);
  ASSERT_EQ(clear.color_type, PNG_COLOR_TYPE_RGB_ALPHA);
  // On a transparent background the colour stays at full strength and the brightness moves into
  // alpha, where it must equal the opaque picture's channel exactly.
  for (int pixel = 0; pixel < 2; ++pixel) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(clear.values[pixel * 4 + c], 65535);
    EXPECT_EQ(clear.values[pixel * 4 + 3], wide.values[pixel * 3]) << "alpha is the brightness";
  }
}

// Whether each pixel of the press with this seed is lit.
std::vector<bool> PressedPixels(std::int32_t width, std::int32_t height, std::uint32_t seed,
                                std::uint64_t points) {
  // Calls the library directly, so the program's pictures are held against a press drawn in memory
  // and not against another run of the program.
  fern::MemoryCanvas canvas(width, height);
  fern::PressFern(canvas, width, height, seed, points);
  std::vector<bool> lit;
  for (const fern::Color c : canvas.Pixels()) lit.push_back(c == fern::kFernColor);
  return lit;
}

TEST_F(FernRenderIfs, TheFernInOtherColoursAndAsDensityLightsThePixelsOfAPress) {
  const std::vector<bool> press = PressedPixels(200, 150, 2, 30000);
  const std::vector<std::string> args = {"--seed",   "2",   "--width",  "200",
                                         "--height", "150", "--points", "30000"};
  // Takes a pixel as lit if any channel is above zero, which works only on a black background; the
  // coloured picture below is therefore compared channel by channel.
  auto lit = [](const PngFile& png, std::size_t pixel) {
    const std::size_t c = static_cast<std::size_t>(png.channels);
    return png.values[pixel * c] + png.values[pixel * c + 1] + png.values[pixel * c + 2] > 0;
  };
  // With 3, each pixel is drawn from 3 by 3 samples, and one lit sample must be enough to light
  // it: averaging may dim a lone point but not round it away to black.
  for (const char* k : {"1", "3"}) {
    SCOPED_TRACE(std::string("supersample ") + k);
    std::vector<std::string> density = args;
    density.insert(density.end(), {"--style", "density", "--supersample", k});
    const PngFile png = RenderPng(density);
    ASSERT_EQ(png.values.size(), press.size() * 3);
    // Differences are counted and checked once, so that a wrong picture gives one failure and not
    // up to 30,000.
    std::size_t differ = 0;
    for (std::size_t i = 0; i < press.size(); ++i) differ += lit(png, i) != press[i];
    EXPECT_EQ(differ, 0u);
  }
  std::vector<std::string> colours = args;
  // A background other than black shows that the unlit pixels are painted as well, not merely left
  // at zero.
  colours.insert(colours.end(), {"--color", "255,0,0", "--background", "0,0,255"});
  const PngFile png = RenderPng(colours);
  ASSERT_EQ(png.values.size(), press.size() * 3);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < press.size(); ++i) {
    const std::vector<std::uint16_t> expected =
        press[i] ? std::vector<std::uint16_t>{255, 0, 0} : std::vector<std::uint16_t>{0, 0, 255};
    differ += !std::equal(expected.begin(), expected.end(), png.values.begin() + i * 3);
  }
  EXPECT_EQ(differ, 0u);
}

}  // namespace
}  // namespace fern_render_test
