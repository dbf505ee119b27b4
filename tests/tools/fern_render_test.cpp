// fern-render as a person at a shell uses it: the picture it writes, what it prints, and what it
// does with bad input, unwritable outputs and signals.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fern/fern_drawing.hpp"
#include "fern/memory_canvas.hpp"
#include "png_file.hpp"
#include "tests/harness/process.hpp"

namespace fern_render_test {
namespace {

namespace fs = std::filesystem;
using harness::Finished;

const std::string kProgram = FERN_RENDER_PATH;

class FernRender : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fern-render-test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::permissions(dir_, fs::perms(0755));
  }
  void TearDown() override {
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      if (entry.is_directory())
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
    fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // The names in the test directory: what a run left behind.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
    return names;
  }

  static Finished Render(std::vector<std::string> args) {
    args.insert(args.begin(), kProgram);
    return harness::Run({.command = args});
  }

  fs::path dir_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// What the paint box shows after one press with this seed, as 8-bit RGB rows.
std::vector<std::uint8_t> PressedPicture(std::int32_t width, std::int32_t height,
                                         std::uint32_t seed, std::uint64_t points) {
  fern::MemoryCanvas canvas(width, height, fern::RgbColor(240, 240, 240));
  fern::PressFern(canvas, width, height, seed, points);
  std::vector<std::uint8_t> rgb;
  rgb.reserve(canvas.Pixels().size() * 3);
  for (const fern::Color c : canvas.Pixels()) {
    rgb.insert(rgb.end(), {fern::RedOf(c), fern::GreenOf(c), fern::BlueOf(c)});
  }
  return rgb;
}

TEST_F(FernRender, WritesThePictureOfOnePressWithItsSettings) {
  const struct {
    const char* name;
    std::uint32_t seed;
    std::int32_t width, height;
    std::uint64_t points;
  } cases[] = {
      {"designed paint box", 1, 624, 592, 400000},
      {"odd width, largest seed", 4294967295u, 625, 300, 20000},
      {"negative scale", 7, 60, 20, 3000},
      {"scale zero", 3, 41, 45, 500},
      {"one pixel", 0, 1, 1, 10},
      {"no points", 9, 17, 13, 0},
      {"wider than a million pixels", 2, 1000001, 3, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Path("fern.png");
    const Finished run =
        Render({"--seed", std::to_string(c.seed), "--width", std::to_string(c.width), "--height",
                std::to_string(c.height), "--points", std::to_string(c.points), "--output", file});
    ASSERT_TRUE(run.Exited(0)) << run.err;
    EXPECT_EQ(run.out, "seed " + std::to_string(c.seed) + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Entries(), std::set<std::string>{"fern.png"});

    const std::optional<PngFile> png = ReadPng(file);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width, static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(png->height, static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(png->bit_depth, 8);
    EXPECT_EQ(png->color_type, PNG_COLOR_TYPE_RGB);
    EXPECT_TRUE(png->rgb == PressedPicture(c.width, c.height, c.seed, c.points));
    EXPECT_EQ(png->texts.at("Comment"), "fern-render --seed " + std::to_string(c.seed) +
                                            " --width " + std::to_string(c.width) + " --height " +
                                            std::to_string(c.height) + " --points " +
                                            std::to_string(c.points));
    EXPECT_EQ(png->texts.at("Software"), "fern-render " FERN_VERSION);
  }
}

TEST_F(FernRender, WithoutASeedUsesTheTickCountAndSaysWhichSeed) {
  const std::string file = Path("fern.png");
  const Finished run = Render({"--points", "2000", "--output", file});
  ASSERT_TRUE(run.Exited(0)) << run.err;
  ASSERT_TRUE(run.out.starts_with("seed ") && run.out.ends_with("\n")) << run.out;
  const std::string seed = run.out.substr(5, run.out.size() - 6);
  const std::optional<PngFile> png = ReadPng(file);
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->texts.at("Comment"),
            "fern-render --seed " + seed + " --width 624 --height 592 --points 2000");
  EXPECT_TRUE(png->rgb == PressedPicture(624, 592, std::stoul(seed), 2000));
}

TEST_F(FernRender, ReplacesAnExistingFileWithAnOrdinaryOne) {
  const std::string file = Path("fern.png");
  WriteFile(file, "an older picture");
  const Finished run = Render({"--seed", "5", "--points", "100", "--output", file});
  ASSERT_TRUE(run.Exited(0)) << run.err;
  EXPECT_TRUE(ReadPng(file).has_value());
  EXPECT_EQ(Entries(), std::set<std::string>{"fern.png"});
  // Readable by others as any new file under umask 022, not private like a temporary file.
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644));
}

TEST_F(FernRender, HelpAndVersion) {
  const Finished help = Render({"--help"});
  EXPECT_TRUE(help.Exited(0));
  EXPECT_TRUE(help.out.starts_with("Usage: fern-render [OPTION]... --output FILE\n")) << help.out;
  for (const char* option :
       {"--seed", "--width", "--height", "--points", "--output", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const Finished version = Render({"--version"});
  EXPECT_TRUE(version.Exited(0));
  EXPECT_EQ(version.out, "fern-render " FERN_VERSION "\n");
  EXPECT_EQ(help.err + version.err, "");
}

TEST_F(FernRender, BadInputIsOneSentenceStatusTwoAndNoFile) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--colour", "red"}, "unrecognised option \"--colour\"."},
      {{"-s", "5"}, "unrecognised option \"-s\"."},
      {{"picture.png"},
       "unexpected argument \"picture.png\"; the file to write goes after --output."},
      {{"--seed", "1", "--seed", "2"}, "--seed is given more than once."},
      {{"--output=other.png"}, "--output is given more than once."},
      {{"--points"}, "--points needs a value."},
      {{"--width", "--height", "100"}, "--width needs a value."},
      {{"--help=me"}, "--help takes no value."},
      {{"--seed", "abc"}, "--seed must be a whole number from 0 to 4294967295, not \"abc\"."},
      {{"--seed", "-1"}, "--seed must be a whole number from 0 to 4294967295, not \"-1\"."},
      {{"--seed", "+1"}, "--seed must be a whole number from 0 to 4294967295, not \"+1\"."},
      {{"--seed", " 1"}, "--seed must be a whole number from 0 to 4294967295, not \" 1\"."},
      {{"--seed", "0x10"}, "--seed must be a whole number from 0 to 4294967295, not \"0x10\"."},
      {{"--seed", "4294967296"},
       "--seed must be a whole number from 0 to 4294967295, not \"4294967296\"."},
      {{"--seed="}, "--seed must be a whole number from 0 to 4294967295, not \"\"."},
      {{"--points", "10000000001"},
       "--points must be a whole number from 0 to 10000000000, not \"10000000001\"."},
      {{"--points", "1e6"}, "--points must be a whole number from 0 to 10000000000, not \"1e6\"."},
      {{"--points", "99999999999999999999999"},
       "--points must be a whole number from 0 to 10000000000, not \"99999999999999999999999\"."},
      {{"--width", "0"}, "--width must be a whole number from 1 to 268435456, not \"0\"."},
      {{"--height", "-5"}, "--height must be a whole number from 1 to 268435456, not \"-5\"."},
      {{"--width", "268435457", "--height", "1"},
       "--width must be a whole number from 1 to 268435456, not \"268435457\"."},
      {{"--width", "16385", "--height", "16384"},
       "a picture of 16385 x 16384 pixels is over the limit of 268435456 pixels."},
      {{"--seed", "\x1b]0;owned\x07"},
       "--seed must be a whole number from 0 to 4294967295, not \"\\x1B]0;owned\\x07\"."},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--output", Path("fern.png")});
    SCOPED_TRACE(c.message);
    const Finished run = Render(args);
    EXPECT_TRUE(run.Exited(2));
    EXPECT_EQ(run.err, "fern-render: " + c.message + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Entries().empty());
  }
  const Finished no_output = Render({"--seed", "1"});
  EXPECT_TRUE(no_output.Exited(2));
  EXPECT_EQ(no_output.err, "fern-render: --output FILE is required.\n");
}

TEST_F(FernRender, UnwritableOutputIsStatusOneAndLeavesNoFile) {
  fs::create_directory(Path("locked"));
  fs::permissions(Path("locked"), fs::perms(0555));
  WriteFile(Path("read-only.png"), "keep me");
  fs::permissions(Path("read-only.png"), fs::perms(0444));
  const std::set<std::string> before = Entries();

  const struct {
    std::string output;
    bool unprivileged;
    std::string reason;
  } cases[] = {
      {Path("missing/fern.png"), false, "No such file or directory"},
      {Path("."), false, "is a directory"},
      {Path("locked/"), false, "is a directory"},
      {"/dev/null", false, "it is not a regular file"},
      {Path("locked/fern.png"), true, "Permission denied"},
      {Path("read-only.png"), true, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const Finished run = harness::Run({.command = {kProgram, "--seed", "1", "--output", c.output},
                                       .unprivileged = c.unprivileged});
    if (run.Exited(126)) GTEST_SKIP() << "an unprivileged user cannot reach " << kProgram;
    EXPECT_TRUE(run.Exited(1));
    EXPECT_EQ(run.err, "fern-render: cannot write \"" + c.output + "\": " + c.reason + ".\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Entries(), before);
    EXPECT_TRUE(fs::is_empty(Path("locked")));
  }
  EXPECT_EQ(ReadFile(Path("read-only.png")), "keep me");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Waits until the render has begun: its temporary file has appeared beside the target.
bool WaitForTemporaryFile(const fs::path& dir, std::size_t entries_before) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    if (entries > entries_before) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST_F(FernRender, ASignalDuringARenderLeavesNoFileAndTheOldOneUntouched) {
  const struct {
    int signal_number;
    bool existing;
  } cases[] = {{SIGINT, true}, {SIGTERM, true}, {SIGTERM, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal_number));
    const std::string file = Path("fern.png");
    if (c.existing) WriteFile(file, "an older picture");
    const std::set<std::string> before = Entries();
    harness::Process render(
        {.command = {kProgram, "--seed", "1", "--points", "10000000000", "--output", file}});
    ASSERT_TRUE(WaitForTemporaryFile(dir_, before.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    render.Signal(c.signal_number);
    const harness::ProcessStatus stopped = render.WaitForExit(std::chrono::seconds(10));
    ASSERT_FALSE(stopped.Running()) << "the render did not stop";
    EXPECT_TRUE(stopped.KilledBy(c.signal_number)) << stopped;
    EXPECT_EQ(Entries(), before);
    if (c.existing) {
      EXPECT_EQ(ReadFile(file), "an older picture");
    }
    fs::remove(file);
  }
}

TEST_F(FernRender, ALongRenderShowsProgressOnATerminal) {
  int terminal = -1, child_side = -1;
  ASSERT_EQ(openpty(&terminal, &child_side, nullptr, nullptr, nullptr), 0);
  harness::Process render({.command = {kProgram, "--seed", "1", "--points", "10000000000",
                                       "--output", Path("fern.png")},
                           .error = harness::Output::To(child_side)});
  close(child_side);
  std::string shown;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (shown.find(" points") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 100) == 1) {
      char buffer[256];
      const ssize_t n = read(terminal, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
  }
  render.Signal(SIGINT);
  EXPECT_FALSE(render.WaitForExit(std::chrono::seconds(10)).Running());
  close(terminal);
  EXPECT_NE(shown.find("\rfern-render: drawing "), std::string::npos) << shown;
  EXPECT_NE(shown.find("% of 10000000000 points"), std::string::npos) << shown;
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
}  // namespace fern_render_test
