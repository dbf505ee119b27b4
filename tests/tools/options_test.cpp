/*
 * Feeds argument lists to ParseOptions and checks which alternative of the result comes back:
 * options to render with, help, version or a usage error. Accepted lists in the table are compared
 * as whole RenderOptions values. The last test also compares the exact text of its errors.
 */
#include "tools/fern-render/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fern_render {
namespace {

ParseResult Parse(std::vector<std::string_view> args) {
  return ParseOptions(args);
}

TEST(ParseOptions, ReadsEveryOptionInEitherForm) {
  RenderOptions defaults;
  defaults.output = "fern.png";
  RenderOptions all;
  // The largest 32-bit unsigned value, while the ten billion points below need a wider type.
  all.seed = 4294967295u;
  all.width = 268435456;
  all.height = 1;
  all.points = 10'000'000'000;
  // Only the first equals sign in --output=-=x.png splits name from value, so a value may start
  // with a dash and hold another equals sign.
  all.output = "-=x.png";
  RenderOptions zero = defaults;
  // A seed of 0 differs from no seed at all: "000" has to give an optional that is set and holds
  // 0.
  zero.seed = 0;
  zero.points = 0;
  zero.output = "./--dashes";
  const struct {
    std::vector<std::string_view> args;
    RenderOptions expected;
  } cases[] = {
      {{"--output", "fern.png"}, defaults},
      {{"--points=10000000000", "--width", "268435456", "--height=1", "--seed", "4294967295",
        "--output=-=x.png"},
       all},
      {{"--seed", "000", "--points", "0", "--output", "./--dashes"}, zero},
  };
  for (const auto& c : cases) {
    const ParseResult result = Parse(c.args);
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
}

TEST(ParseOptions, TheFirstOfHelpVersionOrAnErrorDecides) {
  EXPECT_TRUE(std::holds_alternative<ShowHelp>(Parse({"--help"})));
  // Arguments are judged from left to right: --help decides before --bogus is reached, and the
  // absent --output is not reported.
  EXPECT_TRUE(std::holds_alternative<ShowHelp>(Parse({"--seed", "1", "--help", "--bogus"})));
  EXPECT_TRUE(std::holds_alternative<ShowVersion>(Parse({"--version", "--help"})));
  EXPECT_TRUE(std::holds_alternative<UsageError>(Parse({"--bogus", "--help"})));
  EXPECT_TRUE(std::holds_alternative<UsageError>(Parse({"--seed", "x", "--version"})));
}

TEST(ParseOptions, DoubleDashEndsTheOptions) {
  const ParseResult standard_output = Parse({"--output", "-", "--"});
  ASSERT_TRUE(std::holds_alternative<RenderOptions>(standard_output));
  EXPECT_EQ(std::get<RenderOptions>(standard_output).output, "-");
  // Once -- has ended the options, a second one is a stray argument like --help. Directly after
  // --output it does not count as a value, unlike the single dash above.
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

}  // namespace
}  // namespace fern_render
