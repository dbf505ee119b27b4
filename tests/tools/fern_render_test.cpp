// fern-render as a person at a shell uses it: the picture it writes, what it prints, and what it
// does with bad input, unwritable outputs and signals.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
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

// The path comes from a macro set by the build. Shell scripts receive it as `$0`, so none of them
// has to quote the path into its own text.
const std::string kProgram = FERN_RENDER_PATH;
// The line after the sentence of a wrong command line.
const std::string kTryHelp = "Try 'fern-render --help' for more information.\n";

// Each test gets a scratch directory of its own and runs the program as a child process, then
// judges it by its exit status, its two output streams and the names left in the directory. A name
// too many in that directory is a failure just as a wrong picture is, so tests that loop over
// cases remove their files between them.
class FernRender : public ::testing::Test {
 protected:
  void SetUp() override {
    // Signals that dump core are sent on purpose here; the dumps would only litter.
    const rlimit no_core{0, 0};
    // Resource limits pass to child processes, so setting this one in the test process covers the
    // renders started later, with or without a shell between.
    setrlimit(RLIMIT_CORE, &no_core);
    // The mode 0644 expected of new files rests on this mask, which the children inherit. Under
    // another mask the mode checks would depend on who runs the tests.
    umask(022);
  }
  // Takes away the file system that MountSmallFileSystem may have put on `small`. It has to go
  // before `scratch_` is destroyed, which happens after TearDown, since a directory that is a
  // mount point cannot be removed. Where nothing is mounted the call fails, and the result is
  // ignored.
  void TearDown() override { umount2(Path("small").c_str(), MNT_DETACH); }

  std::string Path(const std::string& name) const { return scratch_.Path(name); }

  // The names in the test directory: what a run left behind.
  std::set<std::string> Entries() const { return scratch_.Names(); }

  // Temporary files left anywhere below the test directory.
  std::set<std::string> Leftovers() const {
    std::set<std::string> names;
    // The search goes into subdirectories because a picture written through a link has its
    // temporary file beside the link's target, which may be in another directory.
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      // WaitForTemporaryFile looks for the same prefix. If the program's temporary names change,
      // both places must follow: here an outdated prefix would find nothing and let every check
      // for leftovers pass.
      if (entry.path().filename().string().starts_with(".fern-render-")) {
        names.insert(entry.path());
      }
    }
    return names;
  }

  // No shell stands between the test and the program here, so arguments with spaces, control bytes
  // or nothing in them arrive exactly as written.
  static Finished Render(std::vector<std::string> args) {
    args.insert(args.begin(), kProgram);
    return harness::Run({.command = args});
  }

  // Runs `script` in a shell in which "$0" "$@" is fern-render with `args`.
  static Finished InShell(const std::string& script, std::vector<std::string> args) {
    // After `sh -c script`, the next word becomes `$0` and the rest become `$1` onwards. With the
    // arguments `--seed 3 --points N --output FILE`, the script therefore finds FILE in `$6`.
    args.insert(args.begin(), {"/bin/sh", "-c", script, kProgram});
    return harness::Run({.command = args});
  }

  harness::ScratchFolder scratch_{"fern-render-test"};
  // Members are initialised in the order they are declared, so this reference has to stay below
  // `scratch_`.
  const fs::path& dir_ = scratch_.Dir();
};

using harness::ReadFile;
using harness::WriteFile;

// What the paint box shows after one press with this seed, as 8-bit RGB rows.
std::vector<std::uint8_t> PressedPicture(std::int32_t width, std::int32_t height,
                                         std::uint32_t seed, std::uint64_t points) {
  // The pictures are compared pixel by pixel, so this grey has to match the program's own ground.
  // With another value every pixel the fern leaves bare would differ.
  fern::MemoryCanvas canvas(width, height, fern::RgbColor(240, 240, 240));
  // The expected picture is drawn afresh rather than kept as a stored file. The tests that use it
  // show that the program delivers what this call draws with the same settings, not that the fern
  // itself looks right.
  fern::PressFern(canvas, width, height, seed, points);
  std::vector<std::uint8_t> rgb;
  rgb.reserve(canvas.Pixels().size() * 3);
  for (const fern::Color c : canvas.Pixels()) {
    // Three bytes go in for each pixel, in the order red, green, blue. The default 624 x 592
    // picture has 369,408 pixels and so gives 1,108,224 bytes.
    rgb.insert(rgb.end(), {fern::RedOf(c), fern::GreenOf(c), fern::BlueOf(c)});
  }
  return rgb;
}

// The cases sit at the edges of what the options allow: the largest seed, a single pixel, no
// points at all, and sizes far from the default shape.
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
    // All cases write to the same name, so from the second one on the run replaces an existing
    // picture, and this also shows that replacing leaves nothing extra behind.
    EXPECT_EQ(Entries(), std::set<std::string>{"fern.png"});

    const std::optional<PngFile> png = ReadPng(file);
    // This has to stop the test rather than just record a failure, because the lines below
    // dereference the optional.
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width, static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(png->height, static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(png->bit_depth, 8);
    EXPECT_EQ(png->color_type, PNG_COLOR_TYPE_RGB);
    // The comparison is made inside EXPECT_TRUE so that a failure does not print the pixel values
    // of both pictures.
    EXPECT_TRUE(png->rgb == PressedPicture(c.width, c.height, c.seed, c.points));
    // The text is a command line that draws the picture again, so it has to name the defaults too.
    // The output file is left out, and so are the chains when none were asked for; the two-chain
    // test further down expects them at the end.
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
  // The two checks above guarantee at least six characters, so the subtraction cannot wrap round.
  // For "seed 123\n", nine characters long, this takes three characters from position 5 and yields
  // "123".
  const std::string seed = run.out.substr(5, run.out.size() - 6);
  const std::optional<PngFile> png = ReadPng(file);
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->texts.at("Comment"),
            "fern-render --seed " + seed + " --width 624 --height 592 --points 2000");
  // The printed seed is tested by drawing with it: had the program printed one seed and used
  // another, the pictures would differ. Where the seed came from is not checked here.
  EXPECT_TRUE(png->rgb == PressedPicture(624, 592, std::stoul(seed), 2000));
}

// A small file system of its own at `path`, full after a few kilobytes. Needs the right to mount,
// which root has; the mount lives in a namespace of this test process alone.
bool MountSmallFileSystem(const std::string& path) {
  fs::create_directory(path);
  // The order matters. The process first gets its own mount namespace, then marks every mount in
  // it private, because a shared mount would pass the new file system on to the rest of the
  // machine, and only then mounts. The first step that fails ends the chain and gives false.
  // Renders started afterwards inherit the namespace and see the mount.
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("fern-render-test", path.c_str(), "tmpfs", 0, "size=16k") == 0;
}

TEST_F(FernRender, FileCasesLeaveThePictureOrTheOldFileAndNothingElse) {
  const std::string kOld = "an older picture";
  // Root may give files to another user and may mount, so this decides whether the ownership
  // checks apply. Without root those checks are left out, and the rest of the case still runs.
  const bool root = geteuid() == 0;
  const struct {
    const char* name;
    // Makes what the case starts from; false when it cannot here.
    std::function<bool()> prepare;
    // A fragment ends in a semicolon because an exec of the program is added after it. The hang-up
    // case instead starts the program itself in the background and ends with `exit`, so the added
    // exec is not reached. Its `trap '' HUP` makes the shell ignore the signal, and an ignored
    // signal stays ignored in the program it starts.
    std::string shell;   // run before fern-render, which "$0" "$@" starts
    // The longest name is 251 letters and ".png", together 255 bytes, the most a Linux file name
    // can have. A temporary name made by adding to the target's name would be too long there.
    std::string output;  // within the test directory
    std::uint64_t points;
    int status;
    std::string error;     // after "cannot write OUTPUT: ", or "" for none
    // The seed line is expected in the failing cases too, as the write fails only after it has
    // been printed. It is missing only where standard output is closed.
    std::string seed_out;  // what standard output shows
    std::string holder;    // the file that holds the picture, or the kept old file on failure
    fs::perms mode;
    // The default lets the other rows leave this field out.
    bool owner_kept = false;  // the replaced file's owner and group, 65534, kept where root runs
  } cases[] = {
      {"a new file", nullptr, "", "fern.png", 400000, 0, "", "seed 3\n", "fern.png",
       fs::perms(0644)},
      {"standard output closed", nullptr, "exec >&-;", "fern.png", 400000, 0, "", "", "fern.png",
       fs::perms(0644)},
      {"a private file replaced",
       [&] {
         WriteFile(Path("fern.png"), kOld);
         // A newly made file would get 0644 under the mask from SetUp, so 0600 afterwards shows
         // that the new picture took over the mode of the file it replaced.
         fs::permissions(Path("fern.png"), fs::perms(0600));
         return !root || chown(Path("fern.png").c_str(), 65534, 65534) == 0;
       },
       "", "fern.png", 400000, 0, "", "seed 3\n", "fern.png", fs::perms(0600), true},
      {"a link into another directory",
       [&] {
         fs::create_directory(Path("elsewhere"));
         WriteFile(Path("elsewhere/real.png"), kOld);
         fs::permissions(Path("elsewhere/real.png"), fs::perms(0640));
         // The target is relative, so it counts from the link's own directory. The picture has to
         // land in `elsewhere/real.png`, while `fern.png` stays a link.
         fs::create_symlink("elsewhere/real.png", Path("fern.png"));
         return true;
       },
       "", "fern.png", 400000, 0, "", "seed 3\n", "elsewhere/real.png", fs::perms(0640)},
      {"a link to a file still to be made",
       [&] {
         fs::create_directory(Path("elsewhere"));
         // The link points at nothing yet. The directory of its target exists, so the program can
         // create the file there.
         fs::create_symlink(Path("elsewhere/new.png"), Path("fern.png"));
         return true;
       },
       "", "fern.png", 400000, 0, "", "seed 3\n", "elsewhere/new.png", fs::perms(0644)},
      {"the longest name", nullptr, "", std::string(251, 'f') + ".png", 400000, 0, "", "seed 3\n",
       std::string(251, 'f') + ".png", fs::perms(0644)},
      {"a full disk",
       [&] {
         // A false here means the mount was not allowed, and the loop reports the case as skipped.
         if (!MountSmallFileSystem(Path("small"))) return false;
         // The old picture is a few bytes and fits in the 16 KiB, while the new one does not. The
         // old bytes must survive, which they could not if the program emptied the file before
         // writing.
         WriteFile(Path("small/fern.png"), kOld);
         return true;
       },
       "", "small/fern.png", 400000, 1, "No space left on device", "seed 3\n", "small/fern.png",
       fs::perms(0644)},
      {"a file size limit",
       [&] {
         // `ulimit -f` keeps the run from writing a file as large as the picture. The kernel
         // answers a write past that limit with SIGXFSZ, which kills a process by default, so the
         // message and status 1 expected here need a program that outlives the signal and reports
         // the failed write.
         WriteFile(Path("fern.png"), kOld);
         return true;
       },
       "ulimit -f 8;", "fern.png", 400000, 1, "File too large", "seed 3\n", "fern.png",
       fs::perms(0644)},
      // The hang-up comes while the picture is drawn: once the temporary file is there.
      {"a hang-up ignored by the caller", nullptr,
       "trap '' HUP; \"$0\" \"$@\" & until ls -A \"$(dirname \"$6\")\" | grep -q fern-render-; "
       "do sleep 0.01; done; kill -HUP $!; wait $!; exit $?; ",
       "fern.png", 20000000, 0, "", "seed 3\n", "fern.png", fs::perms(0644)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The mount left by the full-disk case has to go first, or remove_all would fail on a busy
    // mount point. After that the directory is made anew, so no case sees the files, links or
    // modes of the one before.
    umount2(Path("small").c_str(), MNT_DETACH);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    // An empty function counts as false, so cases with nullptr need no preparation and run at
    // once.
    if (c.prepare && !c.prepare()) {
      // GTEST_SKIP would end the whole test here and drop the cases that follow, so a skipped case
      // is just printed.
      std::printf("skipped \"%s\": it cannot be set up here (a mount needs root).\n", c.name);
      continue;
    }
    const std::string output = Path(c.output);
    const Finished run =
        InShell(c.shell + " exec \"$0\" \"$@\"",
                {"--seed", "3", "--points", std::to_string(c.points), "--output", output});
    EXPECT_TRUE(run.Exited(c.status)) << run << " " << run.err;
    // The message names the path as the user gave it. The whole stream is compared, so a
    // successful run must print nothing there at all.
    EXPECT_EQ(run.err, c.error.empty()
                           ? ""
                           : "fern-render: cannot write \"" + output + "\": " + c.error + ".\n");
    EXPECT_EQ(run.out, c.seed_out);
    EXPECT_EQ(Leftovers(), std::set<std::string>{});
    const std::string holder = Path(c.holder);
    // symlink_status does not follow links, so this looks at the holder itself. It is checked
    // before the status is, so that a failed run must leave the old file's mode alone too.
    EXPECT_EQ(fs::symlink_status(holder).permissions(), c.mode);
    // After a failed run there is no new picture to read, and what counts is that the old file
    // still has its old bytes.
    if (c.status != 0) {
      EXPECT_EQ(ReadFile(holder), kOld);
      continue;
    }
    const std::optional<PngFile> png = ReadPng(holder);
    // The size is not given on the command line, so the picture must have the default 624 x 592
    // pixels. Testing `png` first keeps a file that cannot be read from being dereferenced.
    EXPECT_TRUE(png && png->rgb == PressedPicture(624, 592, 3, c.points)) << "not the picture";
    // Among the successful cases the two names differ just where the output is a link.
    if (holder != output) {
      EXPECT_TRUE(fs::is_symlink(output)) << "the link itself was replaced";
    }
    struct stat written {};
    EXPECT_EQ(stat(holder.c_str(), &written), 0);
    if (root && c.owner_kept) {
      EXPECT_EQ(written.st_uid, 65534u);
      EXPECT_EQ(written.st_gid, 65534u);
    }
  }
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
  EXPECT_EQ(version.out, "fern-render " FERN_VERSION
                         "\nCopyright (C) 2026 The Fern developers"
                         "\nLicense: MIT <https://opensource.org/license/mit>\n");
  // Joining the two streams lets one check cover both runs, as the result is empty only if each of
  // them is.
  EXPECT_EQ(help.err + version.err, "");
}

TEST_F(FernRender, AFailedWriteToStandardOutputIsAFailedRun) {
  const struct {
    // The third row writes its picture to a file, so there it is the seed line that cannot be
    // printed. The run still fails, with a message of its own.
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--help"}, "cannot write standard output: No space left on device."},
      {{"--version"}, "cannot write standard output: No space left on device."},
      {{"--seed", "1", "--output", "fern.png"},
       "cannot write the seed to standard output: No space left on device."},
      {{"--seed", "1", "--output", "-"}, "cannot write standard output: No space left on device."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // /dev/full accepts being opened and fails each write with "No space left on device". The
    // relative `fern.png` of the third case lands in the program's directory, since the shell
    // changes there first. `$0` is used again after that change, so the program's path has to be
    // absolute.
    const Finished run =
        InShell("cd \"$(dirname \"$0\")\" && exec \"$0\" \"$@\" >/dev/full", c.args);
    EXPECT_TRUE(run.Exited(1));
    // With `--output -` the seed goes to standard error ahead of the message. For "seed
    // 1\nfern-render: ..." the search gives position 7, and the comparison starts there.
    EXPECT_EQ(run.err.substr(run.err.find("fern-render: ")), "fern-render: " + c.message + "\n");
  }
}

// What must be printed and cannot be, as standard output is closed, is a failed run; the seed
// line of a picture written to a file is only a note, which the picture holds too.
TEST_F(FernRender, AClosedStandardOutputIsAFailedRunWhereItMustBePrintedTo) {
  const std::string classic = std::string(IFS_FIXTURES) + "/classic.ifs";
  const std::vector<std::string> cases[] = {
      {"--help"},
      {"--version"},
      {"--ifs", classic, "--list"},
      {"--seed", "1", "--output", "-"},
      {"--seed", "1", "--output", "/dev/stdout"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front());
    // `>&-` starts the program with descriptor 1 closed. The system hands out the lowest free
    // descriptor, so the next file opened could become "standard output", which is why the closed
    // stream has to be noticed before anything else is opened.
    const Finished run = InShell("exec \"$0\" \"$@\" >&-", args);
    EXPECT_TRUE(run.Exited(1)) << run;
    // The whole stream is compared, so no seed line may come before the message, unlike in the
    // runs into /dev/full above.
    EXPECT_EQ(run.err, "fern-render: cannot write standard output: it is closed.\n");
  }
  EXPECT_TRUE(Entries().empty());
}

TEST_F(FernRender, WritesToStandardOutputAndOtherStreams) {
  // The run below gives neither size nor points, so these numbers are also a check on the
  // program's defaults.
  const std::vector<std::uint8_t> picture = PressedPicture(624, 592, 4, 400000);
  for (const char* output : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(output);
    const Finished run = Render({"--seed", "4", "--output", output});
    EXPECT_TRUE(run.Exited(0)) << run.err;
    // Standard output carries the picture here, and a seed line in it would spoil the PNG, so the
    // line is expected on standard error.
    EXPECT_EQ(run.err, "seed 4\n");
    // ReadPng takes a path, so the captured bytes go through a file. It is removed again below
    // because the test ends by expecting an empty directory.
    WriteFile(Path("out.png"), run.out);
    const std::optional<PngFile> png = ReadPng(Path("out.png"));
    EXPECT_TRUE(png && png->rgb == picture);
    fs::remove(Path("out.png"));
  }
  const Finished into_null = Render({"--seed", "4", "--output", "/dev/null"});
  EXPECT_TRUE(into_null.Exited(0)) << into_null.err;
  // The picture does not go to standard output in this run, so the seed line is back there.
  EXPECT_EQ(into_null.out, "seed 4\n");
  // A program that renamed a temporary file onto its output would, when run by root, turn the
  // device into a regular file.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  EXPECT_TRUE(Entries().empty());
}

// A name of the program's own standard output, or of the file it goes into, is written through
// that stream, as it stands: what it held before stays, and what comes after it follows.
TEST_F(FernRender, AFileThatIsStandardOutputKeepsWhatItHoldsAndWhatFollows) {
  // This picture's bytes are the yardstick for all cases below: the same seed must give the same
  // file whichever way it is written.
  ASSERT_TRUE(harness::Run({.command = {kProgram, "--seed", "4", "--output", Path("alone.png")}})
                  .Exited(0));
  const std::string picture = ReadFile(Path("alone.png"));
  ASSERT_FALSE(picture.empty());
  const struct {
    std::string script;  // "$1" is the log, "$2" the output named
    std::string output;
    std::string log;
  } cases[] = {
      {"echo HEADER > \"$1\"; \"$0\" --seed 4 --output \"$2\" >> \"$1\"", "/dev/stdout",
       "HEADER\n" + picture},
      {"echo HEADER > \"$1\"; \"$0\" --seed 4 --output \"$2\" >> \"$1\"", "/dev/fd/1",
       "HEADER\n" + picture},
      {"echo HEADER > \"$1\"; \"$0\" --seed 4 --output \"$2\" >> \"$1\"", "/proc/self/fd/1",
       "HEADER\n" + picture},
      {"{ \"$0\" --seed 4 --output \"$2\"; echo TRAILER; } > \"$1\"", "/dev/stdout",
       picture + "TRAILER\n"},
      {"echo HEADER > \"$1\"; \"$0\" --seed 4 --output \"$2\" >> \"$1\"", Path("log"),
       "HEADER\n" + picture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script + " with " + c.output);
    // The two arguments here are not the program's: the script reads them as the log and the
    // output, and writes out the rest of the command line itself.
    const Finished run = InShell(c.script, {Path("log"), c.output});
    EXPECT_TRUE(run.Exited(0)) << run;
    EXPECT_EQ(run.err, "seed 4\n");
    // In the TRAILER case the picture and the later echo share one file position. A program that
    // opened the file anew would leave that position at the start, and the echo would overwrite
    // the picture. In the HEADER cases, truncating or replacing the file would lose the first
    // line.
    EXPECT_TRUE(ReadFile(Path("log")) == c.log) << "the log holds something else";
    // "alone.png" belongs to the reference run. Anything beyond it and the log would be a
    // leftover.
    EXPECT_EQ(Entries(), (std::set<std::string>{"alone.png", "log"}));
    fs::remove(Path("log"));
  }
}

TEST_F(FernRender, APictureIsNotWrittenToATerminal) {
  int terminal = -1, child_side = -1;
  // A pseudo-terminal gives the program a standard output that really is a terminal, without
  // needing one where the tests run.
  ASSERT_EQ(openpty(&terminal, &child_side, nullptr, nullptr, nullptr), 0);
  for (const char* output : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(output);
    harness::Process render({.command = {kProgram, "--seed", "1", "--output", output},
                             .output = harness::Output::To(child_side)});
    const harness::ProcessStatus status = render.WaitForExit();
    // The refusal counts as a wrong command line, with status 2 and the hint about --help, and not
    // as a failed write, which would be status 1.
    EXPECT_TRUE(status.Exited(2)) << status;
    EXPECT_EQ(
        render.StandardError(),
        "fern-render: standard output is a terminal; use --output FILE or a pipe.\n" + kTryHelp);
  }
  close(child_side);
  close(terminal);
}

TEST_F(FernRender, BadInputIsOneSentenceStatusTwoAndNoFile) {
  // Control bytes in a value have to come back as visible text, such as the four characters \x1B
  // for one escape byte, so that a message cannot drive the terminal it is shown on. The strings
  // with \x9b are split because a hex escape takes in every hex digit after it, and the "2" that
  // follows is one. In the 16385 x 16384 case each side is allowed, but the product, 268,451,840,
  // is over the limit.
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
      {{"--seed",
        "\x9b"
        "2J\xc2\x9b"
        "2J"},
       "--seed must be a whole number from 0 to 4294967295, not \"\\x9B2J\\xC2\\x9B2J\"."},
      {{"--", "--seed"}, "unexpected argument \"--seed\"; the file to write goes after --output."},
      {{"--chains", "0"}, "--chains must be a whole number from 1 to 65536, not \"0\"."},
      {{"--chains", "65537"}, "--chains must be a whole number from 1 to 65536, not \"65537\"."},
      {{"--chains", "two"}, "--chains must be a whole number from 1 to 65536, not \"two\"."},
      {{"--chains", "-2"}, "--chains must be a whole number from 1 to 65536, not \"-2\"."},
      {{"--threads", "0"}, "--threads must be a whole number from 1 to 1024, not \"0\"."},
      {{"--threads", "1025"}, "--threads must be a whole number from 1 to 1024, not \"1025\"."},
      {{"--threads", "4x"}, "--threads must be a whole number from 1 to 1024, not \"4x\"."},
      {{"--threads="}, "--threads must be a whole number from 1 to 1024, not \"\"."},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    // A valid output comes first, so the only thing wrong is what the case adds. It is also why
    // `--output=other.png` counts as given twice.
    args.insert(args.begin(), {"--output", Path("fern.png")});
    SCOPED_TRACE(c.message);
    const Finished run = Render(args);
    EXPECT_TRUE(run.Exited(2));
    EXPECT_EQ(run.err, "fern-render: " + c.message + "\n" + kTryHelp);
    EXPECT_EQ(run.out, "");
    // The output named is writable, so an empty directory shows that the program refused before
    // creating anything.
    EXPECT_TRUE(Entries().empty());
  }
  // This run stays outside the loop because the loop always adds an output.
  const Finished no_output = Render({"--seed", "1"});
  EXPECT_TRUE(no_output.Exited(2));
  EXPECT_EQ(no_output.err, "fern-render: --output FILE is required.\n" + kTryHelp);
}

TEST_F(FernRender, UnwritableOutputIsStatusOneAndLeavesNoFile) {
  fs::create_directory(Path("locked"));
  // Read and search rights without write rights: names in the directory can be looked up but no
  // file can be made there.
  fs::permissions(Path("locked"), fs::perms(0555));
  WriteFile(Path("read-only.png"), "keep me");
  fs::permissions(Path("read-only.png"), fs::perms(0444));
  WriteFile(Path("a.png"), "a file");
  const int socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path has to fit into the small fixed array `sun_path`; snprintf would cut a longer one
  // short, and the socket would then lie elsewhere.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Path("socket").c_str());
  ASSERT_EQ(bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // The name made by bind stays in the directory after the descriptor is closed, and the name is
  // all the case needs.
  close(socket_fd);
  // Taken after everything is set up, so that each run can be held to having added and removed
  // nothing.
  const std::set<std::string> before = Entries();

  const struct {
    std::string output;
    // Root is not bound by permission bits, so the two "Permission denied" cases mean something
    // only for another user.
    bool unprivileged;
    std::string reason;
  } cases[] = {
      {Path("missing/fern.png"), false, "No such file or directory"},
      {Path("."), false, "it is a directory"},
      {Path("locked/"), false, "it is a directory"},
      {Path("newdir/"), false, "No such file or directory"},
      {Path("a.png/"), false, "Not a directory"},
      {Path(std::string(256, 'f')), false, "File name too long"},
      {Path("socket"), false, "it is not a regular file, a pipe or a character device"},
      {Path("locked/fern.png"), true, "Permission denied"},
      {Path("read-only.png"), true, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const Finished run = harness::Run({.command = {kProgram, "--seed", "1", "--output", c.output},
                                       .unprivileged = c.unprivileged});
    // Status 126 means that the program could not be run at all, which says nothing about the
    // output. The skip ends the whole test, but the unprivileged cases come last in the table, so
    // the others have been checked by then.
    if (run.Exited(126)) GTEST_SKIP() << "an unprivileged user cannot reach " << kProgram;
    EXPECT_TRUE(run.Exited(1));
    EXPECT_EQ(run.err, "fern-render: cannot write \"" + c.output + "\": " + c.reason + ".\n");
    // These outputs are refused before the seed is announced, whereas a disk that fills up during
    // the writing fails after it.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Entries(), before);
    EXPECT_TRUE(fs::is_empty(Path("locked")));
  }
  EXPECT_EQ(ReadFile(Path("read-only.png")), "keep me");
}

// Waits until the render's temporary file has appeared beside the target and holds at least
// `bytes`: the render has begun, or with bytes > 0, its writing has.
bool WaitForTemporaryFile(const fs::path& dir, std::uintmax_t bytes) {
  // A steady clock keeps the wait at twenty seconds even if the system time is changed meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& e : fs::directory_iterator(dir)) {
      std::error_code error;
      if (e.path().filename().string().starts_with(".fern-render-") &&
          fs::file_size(e.path(), error) >= bytes && !error) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST_F(FernRender, ASignalDuringARenderLeavesNoFileAndTheOldOneUntouched) {
  // Drawing: more points than any test waits for. Writing: the widest picture, whose writing
  // takes seconds, caught once its first bytes are out.
  const std::vector<std::string> drawing = {"--points", "10000000000"};
  // One row of 268,435,456 pixels is as large as the limit allows and comes to about 805 MB of RGB
  // data. With no points to draw, nearly all the run's time goes into writing.
  const std::vector<std::string> writing = {"--width", "268435456", "--height",
                                            "1",       "--points",  "0"};
  const struct {
    int signal_number;
    bool existing;
    bool while_writing;
  } cases[] = {{SIGINT, true, false},   {SIGTERM, true, false},  {SIGTERM, false, false},
               {SIGHUP, false, false},  {SIGQUIT, true, false},  {SIGUSR1, false, false},
               {SIGALRM, false, false}, {SIGXCPU, false, false}, {SIGPIPE, false, false},
               {SIGINT, true, true},    {SIGTERM, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal_number)) +
                 (c.while_writing ? " while writing" : " while drawing"));
    const std::string file = Path("fern.png");
    if (c.existing) WriteFile(file, "an older picture");
    // Either the old picture alone or nothing, depending on the case. The same set has to be there
    // once the signal has ended the run.
    const std::set<std::string> before = Entries();
    std::vector<std::string> args = {kProgram, "--seed", "1", "--output", file};
    const auto& shape = c.while_writing ? writing : drawing;
    args.insert(args.end(), shape.begin(), shape.end());
    harness::Process render({.command = args});
    // Sending the signal before the temporary file exists would prove nothing about cleaning it
    // up. One byte or more in it shows that the writing has begun.
    ASSERT_TRUE(WaitForTemporaryFile(dir_, c.while_writing ? 1 : 0));
    render.Signal(c.signal_number);
    const harness::ProcessStatus stopped = render.WaitForExit(std::chrono::seconds(10));
    ASSERT_FALSE(stopped.Running()) << "the render did not stop";
    // The process has to end by the signal itself and not with an ordinary exit status, so that a
    // calling shell can tell that it was interrupted.
    EXPECT_TRUE(stopped.KilledBy(c.signal_number)) << stopped;
    EXPECT_EQ(Entries(), before);
    if (c.existing) {
      EXPECT_EQ(ReadFile(file), "an older picture");
    }
    // Makes room for the next case, which may need the file to be absent. Removing a name that
    // does not exist is not an error.
    fs::remove(file);
  }
}

// Once the picture is in place, a signal no longer changes the outcome: the run succeeded.
TEST_F(FernRender, ASignalOnceThePictureIsInPlaceEndsTheRunWithSuccess) {
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // A file renamed into the directory raises this event, so the test learns of the moment the
  // picture takes its place without having to poll for it.
  ASSERT_GE(inotify_add_watch(watch, dir_.c_str(), IN_MOVED_TO), 0);
  const std::string file = Path("fern.png");
  // The signal races with the last steps of the program and lands at a slightly different point in
  // each run, so the test repeats to meet more of them.
  for (int run = 0; run < 30; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    WriteFile(file, "an older picture");
    harness::Process render(
        {.command = {kProgram, "--seed", "2", "--points", "1000", "--output", file}});
    // The moment the temporary file is renamed onto the picture.
    pollfd renamed{watch, POLLIN, 0};
    ASSERT_EQ(poll(&renamed, 1, 20000), 1);
    render.Signal(SIGTERM);
    char events[4096];
    // Reading takes the event off the queue. If it stayed, the poll of the next round would return
    // at once, and the signal would come before that round's rename.
    ASSERT_GT(read(watch, events, sizeof events), 0);
    const harness::ProcessStatus status = render.WaitForExit();
    EXPECT_TRUE(status.Exited(0)) << status;
    const std::optional<PngFile> png = ReadPng(file);
    EXPECT_TRUE(png && png->rgb == PressedPicture(624, 592, 2, 1000));
    EXPECT_EQ(Leftovers(), std::set<std::string>{});
  }
  close(watch);
}

// The threads' own counts have a budget: at most the shared picture's size again, or 256 MiB.
TEST_F(FernRender, ADensityPicturesMemoryDoesNotMultiplyWithItsThreads) {
#ifdef FERN_SANITIZE
  GTEST_SKIP() << "the sanitizers' own memory hides the program's";
#endif
  // Four bytes a pixel make 8,386,816 bytes, about 8 MiB. If each of the 1,024 threads kept counts
  // of its own, they would need nearly 8 GiB, far above the bound of about 328 MiB checked below.
  const std::uint64_t picture = std::uint64_t{1448} * 1448 * 4;
  const Finished run = Render({"--seed", "1", "--style", "density", "--width", "1448", "--height",
                               "1448", "--chains", "1024", "--threads", "1024", "--points",
                               "2000000", "--output", Path("fern.png")});
  ASSERT_TRUE(run.Exited(0)) << run;
  // The program itself, its threads' stacks and the PNG's buffers: well under 64 MiB.
  EXPECT_LE(run.PeakResidentBytes(),
            picture + std::max(picture, std::uint64_t{256} << 20) + (std::uint64_t{64} << 20));
}

TEST_F(FernRender, RunningOutOfMemoryIsStatusOneAndLeavesNoFile) {
#ifdef FERN_SANITIZE
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#endif
  // 128 MiB of address space: the program fits, the picture of 256 MiB does not.
  const Finished run = InShell(
      "ulimit -v 131072; exec \"$0\" \"$@\"",
      {"--seed", "1", "--width", "16384", "--height", "16384", "--output", Path("fern.png")});
  EXPECT_TRUE(run.Exited(1)) << run;
  EXPECT_EQ(run.err, "fern-render: not enough memory for a picture of 16384 x 16384 pixels.\n");
  EXPECT_TRUE(Entries().empty());
}

// Where fewer threads can be made than asked for (a limit on the address space, far less than
// their stacks need, or on the user's processes), the calling thread draws what they would have:
// the run succeeds with the picture of one thread, through the shared chains, the fixed ranges and
// the lone chain's second thread alike, and leaves no temporary file.
TEST_F(FernRender, ThreadsThatCannotBeMadeLeaveThePictureAsOneThreadDrawsIt) {
#ifdef FERN_SANITIZE
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#endif
  const std::string classic = std::string(IFS_FIXTURES) + "/classic.ifs";
  const struct {
    const char* name;
    std::vector<std::string> options;
    // Each fragment ends where the program's name can follow it. A new thread's stack is sized by
    // `ulimit -s`, here 8192 KiB, so 1,024 threads would need 8 GiB, while `ulimit -v 262144`
    // leaves 256 MiB for everything. The limit on processes does not bind root, so that case runs
    // unprivileged.
    std::string limits;  // the shell's words before the command
    bool unprivileged;
  } cases[] = {
      {"the fern's chains shared among 1,024 threads",
       {"--chains", "1024", "--points", "2000000", "--threads", "1024"},
       "ulimit -s 8192; ulimit -v 262144; exec",
       false},
      {"an IFS entry's ranges on 1,024 threads",
       {"--chains", "1024", "--points", "2000000", "--threads", "1024", "--ifs", classic, "--name",
        "fern"},
       "ulimit -s 8192; ulimit -v 262144; exec",
       false},
      {"the default command line in an address space without room for a second stack",
       {},
       "ulimit -v 12000; exec",
       false},
      {"the default command line for a user who may run no further thread",
       {},
       "exec prlimit --nproc=1",
       true},
      {"a density picture's threads past the budget of their own counts",
       {"--chains", "64", "--points", "2000000", "--threads", "32", "--style", "density", "--width",
        "2048", "--height", "2048"},
       "ulimit -v 1000000; exec",
       false},
  };
  // Writable by the unprivileged user too.
  const std::string open_dir = Path("open");
  fs::create_directory(open_dir);
  // The rights are set in a step of their own because those of a newly made directory are cut down
  // by the mask from SetUp.
  fs::permissions(open_dir, fs::perms::all);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reference run has the same seed and options but one thread and no limits.
    std::vector<std::string> alone = {kProgram, "--seed", "7"};
    alone.insert(alone.end(), c.options.begin(), c.options.end());
    alone.insert(alone.end(), {"--threads", "1", "--output", Path("alone.png")});
    // The options' own --threads comes first; the reference's later one would be refused, so
    // it is taken out.
    if (const auto t = std::find(alone.begin() + 3, alone.end() - 4, "--threads");
        t != alone.end() - 4) {
      alone.erase(t, t + 2);
    }
    ASSERT_TRUE(harness::Run({.command = alone}).Exited(0));
    std::vector<std::string> args = {"/bin/sh", "-c",     c.limits + " \"$0\" \"$@\"",
                                     kProgram,  "--seed", "7"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--output", open_dir + "/limited.png"});
    const Finished run = harness::Run({.command = args, .unprivileged = c.unprivileged});
    if (c.unprivileged && run.Exited(126)) {
      std::printf("skipped \"%s\": an unprivileged user cannot reach %s\n", c.name,
                  kProgram.c_str());
      // The loop goes on rather than skipping the test, as a case that needs no other user still
      // follows.
      continue;
    }
    EXPECT_TRUE(run.Exited(0)) << run;
    // Getting fewer threads than asked for must not be reported as a warning either.
    EXPECT_EQ(run.err, "");
    const std::string picture = ReadFile(Path("alone.png"));
    ASSERT_FALSE(picture.empty());
    EXPECT_TRUE(ReadFile(open_dir + "/limited.png") == picture) << "the pictures differ";
    EXPECT_EQ(Leftovers(), std::set<std::string>{});
    // Both pictures go before the next case, so that a picture left from this one cannot be
    // mistaken for its result.
    fs::remove(Path("alone.png"));
    fs::remove(open_dir + "/limited.png");
  }
}

TEST_F(FernRender, ALongRenderShowsProgressOnATerminal) {
  const std::string classic = std::string(IFS_FIXTURES) + "/classic.ifs";
  const std::string turning = Path("turning.ifs");
  WriteFile(turning, "turning { 0 -1 1 0 0 0 0.5  0.5 0 0 0.5 1 0 0.5 }\n");
  const struct {
    std::vector<std::string> args;
    std::string step;
  } cases[] = {
      {{}, "drawing"},
      {{"--chains", "64", "--threads", "4"}, "drawing"},
      // A turn by a quarter may not contract, so its hull is not sought: the view is measured.
      {{"--ifs", turning}, "measuring"},
      {{"--ifs", classic, "--name", "fern", "--view", "-3,0,3,10", "--style", "density"},
       "drawing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    int terminal = -1, child_side = -1;
    ASSERT_EQ(openpty(&terminal, &child_side, nullptr, nullptr, nullptr), 0);
    std::vector<std::string> command = {kProgram,   "--seed",        "1", "--points", "10000000000",
                                        "--output", Path("fern.png")};
    command.insert(command.end(), c.args.begin(), c.args.end());
    harness::Process render({.command = command, .error = harness::Output::To(child_side)});
    // The render holds its own copy of this side. If the test kept one open too, reading from the
    // terminal would not end when the render does.
    close(child_side);
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The word stands at the end of the progress text, so once it has arrived the step and the
    // percentage before it have too. Pieces are gathered in `shown` because one read may bring
    // only part of the text.
    while (shown.find(" points") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd ready{terminal, POLLIN, 0};
      if (poll(&ready, 1, 100) == 1) {
        char buffer[256];
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        // On Linux, reading a terminal whose other side has been closed by everyone gives an error
        // rather than zero, and both mean that the render has ended.
        if (n <= 0) break;
        shown.append(buffer, static_cast<std::size_t>(n));
      }
    }
    // With ten billion points the render would not finish by itself in reasonable time, so it is
    // stopped once its progress has been seen.
    render.Signal(SIGINT);
    EXPECT_TRUE(render.WaitForExit(std::chrono::seconds(10)).KilledBy(SIGINT));
    close(terminal);
    // The carriage return puts the text at the start of the current line, so that each report
    // overwrites the one before.
    EXPECT_NE(shown.find("\rfern-render: " + c.step + " "), std::string::npos) << shown;
    EXPECT_NE(shown.find("% of 10000000000 points"), std::string::npos) << shown;
    EXPECT_EQ(Entries(), std::set<std::string>{"turning.ifs"});
  }
}

// The RGB rows of a picture fern-render drew with `args`.
std::vector<std::uint8_t> Drawn(const FernRender& test, const std::string& file,
                                std::vector<std::string> args) {
  args.insert(args.end(), {"--output", file});
  args.insert(args.begin(), kProgram);
  const Finished run = harness::Run({.command = args});
  // ASSERT macros return without a value and so cannot be used in a function that returns one. A
  // failure is recorded here, and an empty picture is returned if the file cannot be read.
  EXPECT_TRUE(run.Exited(0)) << run;
  const std::optional<PngFile> png = ReadPng(file);
  EXPECT_TRUE(png.has_value());
  return png ? png->rgb : std::vector<std::uint8_t>{};
}

// Pixels lit in either picture (both of the fern in its colour on black), in the colour lit.
std::vector<std::uint8_t> Union(const std::vector<std::uint8_t>& a,
                                const std::vector<std::uint8_t>& b) {
  std::vector<std::uint8_t> both(a.size());
  for (std::size_t i = 0; i + 2 < a.size(); i += 3) {
    // A pixel counts as lit if it is not black. That works only on a black ground: on the grey one
    // of PressedPicture every pixel would be lit and `b` would never be used. Both pictures must
    // have the same size, as `b` is read at the positions of `a`.
    const bool lit = a[i] != 0 || a[i + 1] != 0 || a[i + 2] != 0;
    for (std::size_t c = 0; c < 3; ++c) both[i + c] = lit ? a[i + c] : b[i + c];
  }
  return both;
}

TEST_F(FernRender, TwoChainsAreTheUnionOfTwoSingleChainsTheFirstTakingTheOddPoint) {
  // The second chain's seed is one above the first's and wraps round, so the largest seed is
  // followed by 0.
  const struct {
    std::uint32_t seed, next;
    std::uint64_t points;
  } cases[] = {{1, 2, 200001}, {4294967295u, 0, 200001}, {77, 78, 5}, {5, 6, 1}};
  const std::vector<std::string> size = {"--width", "300", "--height", "280"};
  const auto single = [&](std::uint32_t seed, std::uint64_t points) {
    std::vector<std::string> args = {
        "--seed", std::to_string(seed), "--points", std::to_string(points), "--chains", "1"};
    args.insert(args.end(), size.begin(), size.end());
    return Drawn(*this, Path("single.png"), args);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + ", " + std::to_string(c.points) + " points");
    // The division rounds down, and the first chain takes what is left: 200001 points become
    // 100001 and 100000. A single point goes to the first chain, and the second draws none.
    const std::uint64_t half = c.points / 2;
    const std::vector<std::uint8_t> expected =
        Union(single(c.seed, c.points - half), single(c.next, half));
    if (c.points == 5) {
      // The case tells the share of the odd point: the other way round lights other pixels.
      ASSERT_NE(expected, Union(single(c.seed, half), single(c.next, c.points - half)));
    }
    std::vector<std::string> args = {
        "--seed", std::to_string(c.seed), "--points", std::to_string(c.points), "--chains", "2"};
    args.insert(args.end(), size.begin(), size.end());
    EXPECT_TRUE(Drawn(*this, Path("two.png"), args) == expected);
    const std::optional<PngFile> png = ReadPng(Path("two.png"));
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->texts.at("Comment"), "fern-render --seed " + std::to_string(c.seed) +
                                            " --width 300 --height 280 --points " +
                                            std::to_string(c.points) + " --chains 2");
  }
}

TEST_F(FernRender, EveryNumberOfThreadsWritesTheSameBytes) {
  const std::string classic = std::string(IFS_FIXTURES) + "/classic.ifs";
  // At four bytes a count, 2100 x 2000 comes to 16,800,000 bytes, just over the 16,777,216 of 16
  // MiB. 4096 x 4096 comes to 64 MiB, and four of those fill a budget of 256 MiB. Changing these
  // sizes can move a case to the other side of such a limit without making it fail.
  const std::vector<std::string> cases[] = {
      {"--chains", "1"},
      {"--chains", "64"},
      {"--chains", "7", "--width", "100", "--height", "90"},
      {"--chains", "9", "--style", "density"},
      {"--chains", "9", "--style", "density", "--supersample", "3", "--color-by-map"},
      // Counts over 16 MiB: the threads count into the one picture itself.
      {"--chains", "9", "--style", "density", "--width", "2100", "--height", "2000"},
      // Counts of 64 MiB: four threads count into pictures of their own, the others into the
      // shared one, at the same time.
      {"--chains", "9", "--style", "density", "--width", "4096", "--height", "4096"},
      {"--chains", "5", "--ifs", classic, "--name", "fern"},
      {"--chains", "1", "--ifs", classic, "--name", "dragon", "--style", "density"},
      {"--chains", "16", "--ifs", classic, "--name", "crystal", "--style", "density",
       "--color-by-map", "--supersample", "2"},
      {"--chains", "3", "--ifs", classic, "--name", "koch", "--view", "-1,-1,2,2", "--style",
       "density", "--depth", "16"},
  };
  for (const auto& c : cases) {
    std::string name;
    for (const std::string& word : c) name += word + " ";
    SCOPED_TRACE(name);
    std::string first;
    // The single thread goes first and sets the bytes the others must match. Most of the chain
    // counts do not divide evenly by 3 or 8, so the threads get unequal shares.
    for (const char* threads : {"1", "3", "8"}) {
      std::vector<std::string> args = {kProgram,    "--seed", "11",       "--points",      "300000",
                                       "--threads", threads,  "--output", Path("fern.png")};
      args.insert(args.end(), c.begin(), c.end());
      const Finished run = harness::Run({.command = args});
      ASSERT_TRUE(run.Exited(0)) << run;
      const std::string bytes = ReadFile(Path("fern.png"));
      ASSERT_FALSE(bytes.empty());
      // Empty files have been ruled out just above, so `first` is empty in the first round alone.
      if (first.empty()) {
        first = bytes;
      } else {
        // The whole files are compared, not just the pixels, so the number of threads must not
        // show in the PNG's texts or in how its data is packed.
        EXPECT_TRUE(bytes == first) << "with " << threads << " threads";
      }
    }
  }
}

TEST_F(FernRender, ASignalStopsEveryThreadAndLeavesNoFile) {
  const std::string classic = std::string(IFS_FIXTURES) + "/classic.ifs";
  const std::vector<std::string> cases[] = {
      {"--chains", "64", "--threads", "8"},
      {"--chains", "2", "--threads", "2", "--ifs", classic, "--name", "fern"},
      {"--chains", "16", "--threads", "8", "--ifs", classic, "--name", "fern", "--view",
       "-3,0,3,10", "--style", "density"},
  };
  for (const auto& c : cases) {
    // The first case has four words and is labelled by its chains, "64". The others are longer and
    // are labelled by their sixth word, the IFS file.
    SCOPED_TRACE(c.size() > 4 ? c[5] : c[1]);
    std::vector<std::string> args = {kProgram,   "--seed",        "1", "--points", "10000000000",
                                     "--output", Path("fern.png")};
    args.insert(args.end(), c.begin(), c.end());
    harness::Process render({.command = args});
    // With 0 bytes asked for, it is enough that the temporary file exists, as nothing is expected
    // in it while the picture is still being drawn.
    ASSERT_TRUE(WaitForTemporaryFile(dir_, 0));
    // Well into the drawing, every thread at work.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    render.Signal(SIGINT);
    const harness::ProcessStatus stopped = render.WaitForExit(std::chrono::seconds(10));
    // A thread that missed the signal would go on with its share of ten billion points, and the
    // process would still be running after the ten seconds.
    ASSERT_FALSE(stopped.Running()) << "the render did not stop";
    EXPECT_TRUE(stopped.KilledBy(SIGINT)) << stopped;
    EXPECT_TRUE(Entries().empty());
  }
}

}  // namespace
}  // namespace fern_render_test
