/*
 * Feeds argument lists to ParseOptions and checks which alternative of the result comes back:
 * filled options, a request for help or the version, or a usage error with its exact wording. Most
 * of the checks are tables of arguments and expected outcomes, run through one small wrapper that
 * picks the front. The round trip goes further: parsed options become a command line, ShellWords
 * splits it as a shell would, and parsing the words again must give equal options, so writer,
 * quoting and parser have to agree. The explorer's front is checked apart, with its positional
 * arguments and its own defaults. The tests share no state.
 */
#include "render/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/command_line.hpp"
#include "tests/render/shell_words.hpp"

namespace render {
namespace {

ParseResult Parse(std::vector<std::string_view> args, Front front = Front::kRender) {
  return ParseOptions(args, front);
}

TEST(ParseOptions, ReadsEveryOptionInEitherForm) {
  // Only the output is set, so comparing whole structs also shows that options not given keep
  // their defaults.
  RenderOptions defaults;
  defaults.output = "fern.png";
  RenderOptions all;
  // Large values: the seed is the highest of 32 bits, the points need more than 32 bits, and
  // 268435456 x 1 pixels are exactly the limit of samples named in the refusals further down.
  all.seed = 4294967295u;
  all.width = 268435456;
  all.height = 1;
  all.points = 10'000'000'000;
  all.chains = 65536;
  all.threads = 1024;
  // Written as --output=-=x.png, this shows that the argument is split at its first equals sign
  // only, and that a value may begin with a dash.
  all.output = "-=x.png";
  RenderOptions zero = defaults;
  // Seed 0 is a seed like others, not the same as none given, and "000" reads as 0 too.
  zero.seed = 0;
  zero.points = 0;
  zero.output = "./--dashes";
  const struct {
    std::vector<std::string_view> args;
    RenderOptions expected;
  } cases[] = {
      {{"--output", "fern.png"}, defaults},
      {{"--points=10000000000", "--width", "268435456", "--height=1", "--seed", "4294967295",
        "--output=-=x.png", "--chains=65536", "--threads", "1024"},
       all},
      {{"--seed", "000", "--points", "0", "--output", "./--dashes"}, zero},
  };
  for (const auto& c : cases) {
    const ParseResult result = Parse(c.args);
    // The text after << is evaluated only when the assertion fails, so std::get<UsageError> does
    // not throw on a good result.
    ASSERT_TRUE(std::holds_alternative<RenderOptions>(result))
        << std::get<UsageError>(result).message;
    EXPECT_EQ(std::get<RenderOptions>(result), c.expected);
  }
}

TEST(ParseOptions, DefaultsAreTheDesignedPaintBoxAndOneDrawingWithoutASeed) {
  const RenderOptions options = std::get<RenderOptions>(Parse({"--output", "f.png"}));
  EXPECT_FALSE(options.seed.has_value());
  EXPECT_EQ(options.width, 624);
  EXPECT_EQ(options.height, 592);
  EXPECT_EQ(options.points, 400000u);
  EXPECT_EQ(options.chains, 1u);
  EXPECT_FALSE(options.threads.has_value());
}

// Arguments are judged from left to right and the first that decides ends the reading: --bogus
// after --help goes unnoticed, while before it, it is the error. A value is checked when its
// option is read, so "--seed x" fails before --version is reached. None of these need --output.
TEST(ParseOptions, TheFirstOfHelpVersionOrAnErrorDecides) {
  EXPECT_TRUE(std::holds_alternative<ShowHelp>(Parse({"--help"})));
  EXPECT_TRUE(std::holds_alternative<ShowHelp>(Parse({"--seed", "1", "--help", "--bogus"})));
  EXPECT_TRUE(std::holds_alternative<ShowVersion>(Parse({"--version", "--help"})));
  EXPECT_TRUE(std::holds_alternative<UsageError>(Parse({"--bogus", "--help"})));
  EXPECT_TRUE(std::holds_alternative<UsageError>(Parse({"--seed", "x", "--version"})));
}

TEST(ParseOptions, DoubleDashEndsTheOptions) {
  // A lone "-" is taken as a value despite its dash, and a closing "--" with nothing behind it is
  // accepted.
  const ParseResult standard_output = Parse({"--output", "-", "--"});
  ASSERT_TRUE(std::holds_alternative<RenderOptions>(standard_output));
  EXPECT_EQ(std::get<RenderOptions>(standard_output).output, "-");
  // Behind the first "--" even "--help" and a second "--" are plain arguments, which this front
  // does not take. Straight after --output, though, "--" is not taken as the value, so the value
  // counts as missing.
  const struct {
    std::vector<std::string_view> args;
    std::string message;
  } cases[] = {
      {{"--output", "f.png", "--", "--help"},
       "unexpected argument \"--help\"; the file to write goes after --output."},
      {{"--output", "f.png", "--", "--"},
       "unexpected argument \"--\"; the file to write goes after --output."},
      {{"--output", "--"}, "--output needs a value."},
  };
  for (const auto& c : cases) {
    const ParseResult result = Parse(c.args);
    ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << c.message;
    EXPECT_EQ(std::get<UsageError>(result).message, c.message);
  }
}

// Several values are refused although a lenient number reader would take them: "0x1p1" is 2 in
// hexadecimal and so within range, "nan" slips through a test of the form x < low || x > high, and
// "1e999" is beyond the range of a double.
TEST(ParseOptions, RefusesValuesOutOfRangeAndOptionsThatDoNotGoTogether) {
  // The two size refusals at the end lie just past their limits. 2049 x 8 by 2048 x 8 samples make
  // 268566528, where a width of 2048 would make exactly 268435456; 8193 x 8192 pixels make
  // 67117056, one column of 8192 over 67108864.
  const struct {
    std::vector<std::string_view> args;
    std::string message;
  } cases[] = {
      {{"--style", "flat"}, "--style must be points or density, not \"flat\"."},
      {{"--color", "0,255"},
       "--color must be R,G,B: three whole numbers from 0 to 255, not \"0,255\"."},
      {{"--color", "0,256,0"},
       "--color must be R,G,B: three whole numbers from 0 to 255, not \"0,256,0\"."},
      {{"--color", "0, 1,2"},
       "--color must be R,G,B: three whole numbers from 0 to 255, not \"0, 1,2\"."},
      {{"--background", "none"},
       "--background must be R,G,B: three whole numbers from 0 to 255, or transparent, not "
       "\"none\"."},
      {{"--style", "density", "--gamma", "0.09"},
       "--gamma must be a number from 0.1 to 10, not \"0.09\"."},
      {{"--style", "density", "--gamma", "10.5"},
       "--gamma must be a number from 0.1 to 10, not \"10.5\"."},
      {{"--style", "density", "--gamma", "nan"},
       "--gamma must be a number from 0.1 to 10, not \"nan\"."},
      {{"--style", "density", "--gamma", "0x1p1"},
       "--gamma must be a number from 0.1 to 10, not \"0x1p1\"."},
      {{"--style", "density", "--supersample", "9"},
       "--supersample must be a whole number from 1 to 8, not \"9\"."},
      {{"--style", "density", "--supersample", "0"},
       "--supersample must be a whole number from 1 to 8, not \"0\"."},
      {{"--depth", "12"}, "--depth must be 8 or 16, not \"12\"."},
      {{"--ifs", "f.ifs", "--view", "0,0,1"},
       "--view must be XMIN,YMIN,XMAX,YMAX: four numbers with XMIN < XMAX and YMIN < YMAX, not "
       "\"0,0,1\"."},
      {{"--ifs", "f.ifs", "--view", "1,0,1,1"},
       "--view must be XMIN,YMIN,XMAX,YMAX: four numbers with XMIN < XMAX and YMIN < YMAX, not "
       "\"1,0,1,1\"."},
      {{"--ifs", "f.ifs", "--view", "0,0,inf,1"},
       "--view must be XMIN,YMIN,XMAX,YMAX: four numbers with XMIN < XMAX and YMIN < YMAX, not "
       "\"0,0,inf,1\"."},
      {{"--ifs", "f.ifs", "--view", "0,0,1e999,1"},
       "--view must be XMIN,YMIN,XMAX,YMAX: four numbers with XMIN < XMAX and YMIN < YMAX, not "
       "\"0,0,1e999,1\"."},
      {{"--ifs", "f.ifs", "--view", "+-1,0,1,1"},
       "--view must be XMIN,YMIN,XMAX,YMAX: four numbers with XMIN < XMAX and YMIN < YMAX, not "
       "\"+-1,0,1,1\"."},
      {{"--ifs="}, "--ifs needs a file name."},
      {{"--ifs", "f.ifs", "--name="}, "--name needs the name of an entry."},
      {{"--name", "fern"}, "--name needs --ifs FILE."},
      {{"--view", "0,0,1,1", "--fit"}, "--view and --fit do not go together."},
      {{"--exposure", "2"}, "--exposure is only for --style density."},
      {{"--style", "density", "--exposure", "0.001"},
       "--exposure must be a number from 0.01 to 100, not \"0.001\"."},
      {{"--style", "density", "--exposure", "101"},
       "--exposure must be a number from 0.01 to 100, not \"101\"."},
      {{"--palette", "12"}, "--palette is only for --style density."},
      {{"--style", "density", "--palette", "12", "--color", "1,2,3"},
       "--palette and --color do not go together."},
      {{"--style", "density", "--palette="},
       "--palette needs a palette: a number, a name or a file."},
      {{"--style", "density", "--color-by-map", "blend"},
       "--color-by-map blend needs --palette P."},
      {{"--style", "density", "--color-by-map", "fixed", "--palette", "3"},
       "--color-by-map fixed and --palette do not go together."},
      {{"--style", "density", "--color-by-map=mixed"},
       "--color-by-map must be fixed or blend, not \"mixed\"."},
      {{"--rotate", "0,90,0"}, "--rotate needs --ifs FILE."},
      {{"--ifs", "f.ifs", "--rotate", "0,90"},
       "--rotate must be RX,RY,RZ: three angles in degrees, not \"0,90\"."},
      {{"--ifs", "f.ifs", "--perspective", "0"},
       "--perspective must be a distance greater than 0, not \"0\"."},
      {{"--list-palettes", "--seed", "1"}, "--list-palettes and --seed do not go together."},
      {{"--gamma", "1"}, "--gamma is only for --style density."},
      {{"--supersample", "2"}, "--supersample is only for --style density."},
      {{"--style", "points", "--color-by-map"}, "--color-by-map is only for --style density."},
      {{"--style", "density", "--color-by-map", "--color", "1,2,3"},
       "--color-by-map and --color do not go together."},
      {{"--list"}, "--list needs --ifs FILE."},
      {{"--list", "--ifs", "f.ifs", "--seed", "1"}, "--list and --seed do not go together."},
      {{"--ifs", "f.ifs", "--list", "--list"}, "--list is given more than once."},
      {{"--style", "density", "--supersample", "8", "--width", "2049", "--height", "2048"},
       "a picture of 2049 x 2048 pixels of 8 x 8 samples is over the limit of 268435456 samples."},
      {{"--style", "density", "--color-by-map", "--width", "8193", "--height", "8192"},
       "a picture coloured by map is limited to 67108864 pixels, not 8193 x 8192."},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> args = c.args;
    // Puts an output file first, so that a missing one is not what gets reported. Only the first
    // word is compared: --list-palettes and the case that starts with --ifs and lists twice get
    // --output as well, and their messages must still be the ones expected.
    if (c.args.front() != "--list") args.insert(args.begin(), {"--output", "f.png"});
    const ParseResult result = Parse(args);
    ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << c.message;
    EXPECT_EQ(std::get<UsageError>(result).message, c.message);
  }
}

TEST(CommandLine, ReadsBackAsTheSameOptions) {
  // The file name with leading dashes, a space and an apostrophe has to survive both the shell's
  // splitting and the option parser, and the view's numbers must read back as equal values.
  const std::vector<std::vector<std::string_view>> lines = {
      {"--output", "f.png"},
      {"--output", "f.png", "--style", "density", "--supersample", "3", "--gamma", "0.3",
       "--background", "transparent", "--depth", "16", "--color-by-map"},
      {"--output", "f.png", "--ifs=--my files/it's.ifs", "--name", "Fern", "--view",
       "-0.1,1e-3,.5,7", "--color", "1,2,3", "--background", "4,5,6"},
      {"--output", "f.png", "--chains", "64", "--threads", "3"},
      {"--output", "f.png", "--style", "density", "--exposure", "0.25", "--palette", "12",
       "--color-by-map", "blend", "--view", "-1,-2,3,4"},
      {"--output", "f.png", "--ifs", "p.ifs", "--rotate", "10,-20.5,360", "--perspective", "7",
       "--fit"},
      {"--output", "f.png", "--fit", "--style", "density", "--palette", "wood:3"},
  };
  for (const auto& line : lines) {
    const RenderOptions options = std::get<RenderOptions>(Parse(line));
    // The values in braces are what the drawing settled on; the seed 42 stands in the line
    // although none of the argument lists gives one.
    const std::string command = CommandLine(options, {42, "fern", "", "a name"});
    std::vector<std::string> words = ShellWords(command);
    ASSERT_EQ(words.front(), "fern-render") << command;
    words.insert(words.end(), {"--output", "f.png"});
    // The words are views into `words`, so they are taken after the insert, which may move the
    // strings. The program's name is skipped, and --output was added because the command does not
    // carry it.
    const std::vector<std::string_view> again(words.begin() + 1, words.end());
    RenderOptions expected = options;
    expected.seed = 42;
    // The entry's own name replaces the one typed, as "fern" does for "Fern"; without a definition
    // file a name would be refused on reading back.
    if (expected.ifs) expected.name = "fern";
    // The number of threads does not change the picture, so the line leaves it out; an entry is
    // fitted without --fit.
    expected.threads.reset();
    // Without a definition file --fit stays in the line, as the last argument list checks.
    if (expected.ifs) expected.fit = false;
    EXPECT_EQ(std::get<RenderOptions>(Parse(again)), expected) << command;
  }
  // A palette chosen is named by how it is found again, with its name in a comment.
  const RenderOptions palette = std::get<RenderOptions>(
      Parse({"--output", "f.png", "--style", "density", "--palette", "Fire"}));
  // Size and points are written even at their defaults, so the line does not depend on them, while
  // the default of one chain is left out.
  EXPECT_EQ(CommandLine(palette, {1, "", "12", "fire"}),
            "fern-render --seed 1 --width 624 --height 592 --points 400000 --style density "
            "--palette 12  # palette 12: fire");
  // Single quotes cannot hold an apostrophe in a shell, so the word is closed, an escaped
  // apostrophe added and the quotes opened again.
  EXPECT_EQ(ShellWord("it's"), "'it'\\''s'");
  EXPECT_EQ(ShellWord(""), "''");
}

// The explorer takes the drawing options, a definition file and an entry's name as its first
// arguments, and its own picture size and budget of points by default.
TEST(ParseOptions, TheExplorersCommandLine) {
  // An empty command line is enough here, as this front needs no output file. The points follow
  // from the size, 100 a pixel: 75'000'000 for 1000 x 750, and 20'000 for the 20 x 10 picture
  // below, unless --points is given.
  const RenderOptions defaults = std::get<RenderOptions>(Parse({}, Front::kExplorer));
  EXPECT_EQ(defaults.width, 1000);
  EXPECT_EQ(defaults.height, 750);
  EXPECT_EQ(defaults.points, 100u * 1000 * 750);
  EXPECT_FALSE(defaults.ifs.has_value());
  const RenderOptions named = std::get<RenderOptions>(
      Parse({"leaves.ifs", "maple", "--width", "20", "--height", "10", "--style", "density"},
            Front::kExplorer));
  EXPECT_EQ(named.ifs, "leaves.ifs");
  EXPECT_EQ(named.name, "maple");
  EXPECT_EQ(named.points, 100u * 20 * 10);
  EXPECT_EQ(std::get<RenderOptions>(Parse({"--points", "7"}, Front::kExplorer)).points, 7u);
  // No --output is put in front of these, since this front refuses it. A positional file fills the
  // same option as --ifs, so giving both counts as giving it twice.
  const struct {
    std::vector<std::string_view> args;
    std::string message;
  } refused[] = {
      {{"--output", "f.png"}, "unrecognised option \"--output\"."},
      {{"--threads", "2"}, "unrecognised option \"--threads\"."},
      {{"a.ifs", "b", "c"},
       "unexpected argument \"c\"; the explorer takes a definition file and an entry's name."},
      {{"a.ifs", "--ifs", "b.ifs"}, "--ifs is given more than once."},
  };
  for (const auto& c : refused) {
    const ParseResult result = Parse(c.args, Front::kExplorer);
    ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << c.message;
    EXPECT_EQ(std::get<UsageError>(result).message, c.message);
  }
  EXPECT_TRUE(HelpText(Front::kExplorer).starts_with("Usage: fern-explorer [FILE [NAME]]"));
  EXPECT_EQ(HelpText(Front::kExplorer).find("--output"), std::string::npos);
}

}  // namespace
}  // namespace render
