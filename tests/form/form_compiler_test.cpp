// form-compiler as a build or a careless user runs it, at every file-system edge: what it
// writes, what it refuses, what it says, and that it leaves nothing behind and nobody's file
// changed.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "form/form_stream.hpp"
#include "form/form_text.hpp"
#include "harness/process.hpp"

namespace {

namespace fs = std::filesystem;
using harness::Finished;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string and no failure, so
// it is the comparison with expected bytes that reveals it.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes, mode_t mode) {
  // The temporary stream is closed at the end of this statement, so the bytes are written before
  // the mode is set, even one without write permission. Setting the mode afterwards also makes it
  // independent of the umask.
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, static_cast<fs::perms>(mode));
}

mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  // EXPECT and not ASSERT, since ASSERT cannot return from a function with a result; a failed stat
  // leaves the mode at 0 from the cleared struct.
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// The stream of Form1's source, worked out by the library rather than by the program.
std::string ExpectedStream() {
  const auto bytes = form::EncodeFormStream(form::ParseFormText(ReadFile(FORM1_SOURCE_PATH)));
  return {bytes.begin(), bytes.end()};
}

// Gives each test an empty directory of its own and removes it afterwards. Entries lists what a
// run left there, for comparison with what should be there.
class FormCompiler : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "form-compiler-test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Open to every user, so that only the files' own permissions decide for an unprivileged run.
    fs::permissions(dir_, fs::perms::all);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Every name in the test directory, with those of its sub-directories, as a run left them.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      names.insert(entry.path().lexically_relative(dir_).string());
    }
    return names;
  }

  fs::path dir_;
};

// Runs form-compiler once per case in a rebuilt directory and checks its exit status, its
// messages, the set of names left and, where checked is given, the bytes and mode of one file.
TEST_F(FormCompiler, FileCases) {
  const std::string stream = ExpectedStream();
  const std::string source = FORM1_SOURCE_PATH;
  const std::string old_bytes = "the previous stream";
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir)> prepare;
    std::string in;   // relative to the test directory unless absolute
    std::string out;  // relative to the test directory
    int status;
    std::string message;  // with @ for the test directory
    std::string checked;  // the file whose bytes and mode are then checked
    std::string bytes;
    mode_t mode;
    // Root may write to a file whatever its mode, so a case that rests on a permission refusal has
    // to run as another user.
    bool unprivileged = false;
  };
  const auto none = [](const fs::path&) {};
  // Mode 0600 or 0640 on an old output must survive the new stream, and a link's target is
  // rewritten while the link stays. Refusals end with status 1 and leave the directory's names as
  // they were.
  const Case cases[] = {
      {"new file", none, source, "out.tpf0", 0, "", "out.tpf0", stream, 0644},
      {"a private file replaced stays private",
       [&](const fs::path& d) { WriteFile(d / "out.tpf0", old_bytes, 0600); }, source, "out.tpf0",
       0, "", "out.tpf0", stream, 0600},
      {"a read-only file is refused as cp refuses it",
       [&](const fs::path& d) { WriteFile(d / "out.tpf0", old_bytes, 0444); }, source, "out.tpf0",
       1, "form-compiler: cannot write @/out.tpf0: Permission denied.", "out.tpf0", old_bytes, 0444,
       true},
      {"a symbolic link is written through, beside its target",
       [&](const fs::path& d) {
         fs::create_directory(d / "real");
         WriteFile(d / "real/target", old_bytes, 0640);
         fs::create_symlink("real/target", d / "link");
       },
       source, "link", 0, "", "real/target", stream, 0640},
      {"a dangling symbolic link is refused",
       [](const fs::path& d) { fs::create_symlink("nowhere", d / "link"); }, source, "link", 1,
       "form-compiler: cannot write @/link: it is a symbolic link to nothing.", "", "", 0},
      {"a directory is refused", [](const fs::path& d) { fs::create_directory(d / "out.tpf0"); },
       source, "out.tpf0", 1, "form-compiler: cannot write @/out.tpf0: it is a directory.", "", "",
       0},
      {"a FIFO is refused", [](const fs::path& d) { mkfifo((d / "fifo").c_str(), 0644); }, source,
       "fifo", 1, "form-compiler: cannot write @/fifo: it is not a regular file.", "", "", 0},
      {"a missing directory is named with its reason", none, source, "nodir/out.tpf0", 1,
       "form-compiler: cannot write @/nodir/out.tpf0: No such file or directory.", "", "", 0},
      {"control bytes in a name are escaped", none, source,
       "no\x1b[2J\x9b"
       "dir/out",
       1, "form-compiler: cannot write @/no\\x1B[2J\\x9Bdir/out: No such file or directory.", "",
       "", 0},
      {"a user's own file at the old temporary name is left alone",
       [&](const fs::path& d) { WriteFile(d / "out.tpf0.part", "mine", 0600); }, source, "out.tpf0",
       0, "", "out.tpf0.part", "mine", 0600},
      {"a link at the old temporary name is not written through",
       [&](const fs::path& d) {
         // Writing to out.tpf0.part by name would follow this link and overwrite victim.
         WriteFile(d / "victim", "mine", 0644);
         fs::create_symlink("victim", d / "out.tpf0.part");
       },
       source, "out.tpf0", 0, "", "victim", "mine", 0644},
      {"a missing source", none, "missing.form", "out.tpf0", 1,
       "form-compiler: cannot read @/missing.form: No such file or directory.", "", "", 0},
      {"a directory as the source", none, ".", "out.tpf0", 1,
       "form-compiler: cannot read @/.: it is a directory.", "", "", 0},
      {"an endless source", none, "/dev/zero", "out.tpf0", 1,
       "form-compiler: cannot read /dev/zero: it is larger than 16 MiB, more than any form "
       "description.",
       "", "", 0},
      {"a fault in the text names its line", none, BAD_FORM_PATH, "out.tpf0", 1,
       std::string(BAD_FORM_PATH) + ":4: the property Top of Form1 is set twice.", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases reuse names such as out.tpf0, so nothing may be carried over from the one before.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    fs::permissions(dir_, fs::perms::all);
    c.prepare(dir_);
    const std::set<std::string> before = Entries();
    const auto place = [&](const std::string& name) {
      // Absolute names such as /dev/zero pass through unchanged; the rest are placed in the test
      // directory. front() needs a name that is not empty.
      return name.front() == '/' ? name : (dir_ / name).string();
    };
    // When the tests do not run as root, the refusal depends on this user's own lack of write
    // permission, so a writable file makes the case meaningless and fails it.
    if (c.unprivileged && geteuid() != 0 && access((dir_ / c.out).c_str(), W_OK) == 0) {
      ADD_FAILURE() << "the file is writable here; the case cannot show the refusal";
      continue;
    }
    const Finished run = harness::Run({.command = {FORM_COMPILER_PATH, place(c.in), place(c.out)},
                                       .unprivileged = c.unprivileged});
    // Status 126 is the usual sign that a command was found but could not be executed, for
    // instance when the program lies where the other user cannot reach it; the case is then
    // reported as skipped.
    if (c.unprivileged && run.Exited(126)) {
      std::cout << "skipped \"" << c.what << "\": an unprivileged user cannot run "
                << FORM_COMPILER_PATH << " here\n";
      continue;
    }
    std::string message = c.message.empty() ? "" : c.message + "\n";
    if (const auto at = message.find('@'); at != std::string::npos) {
      message.replace(at, 1, dir_.string());
    }
    EXPECT_TRUE(run.Exited(c.status)) << run;
    EXPECT_EQ(run.err, message);
    EXPECT_EQ(run.out, "");

    std::set<std::string> expected = before;
    // On success the output name joins the set; inserting it changes nothing when the file or link
    // was there before.
    if (c.status == 0) expected.insert(fs::path(c.out).filename().string());
    EXPECT_EQ(Entries(), expected) << "a file left behind or one gone";
    if (!c.checked.empty()) {
      EXPECT_EQ(ReadFile(dir_ / c.checked), c.bytes);
      EXPECT_EQ(ModeOf(dir_ / c.checked), c.mode);
    }
    if (c.status != 0 && !c.checked.empty()) {
      EXPECT_EQ(ReadFile(dir_ / c.out), c.bytes) << "a refused run changed its output";
    }
  }
}

TEST_F(FormCompiler, ADeviceIsRefusedAndLeftAsItIs) {
  const Finished run =
      harness::Run({.command = {FORM_COMPILER_PATH, FORM1_SOURCE_PATH, "/dev/null"}});
  EXPECT_TRUE(run.Exited(1));
  EXPECT_EQ(run.err, "form-compiler: cannot write /dev/null: it is not a regular file.\n");
  struct stat status {};
  // A program that renamed a finished file over its output would turn the device into a regular
  // file.
  ASSERT_EQ(stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode)) << "/dev/null was replaced";
}

// A description whose stream takes `bytes` bytes and more: one long caption.
std::string LargeSource(std::size_t bytes) {
  return "Form1: TForm1 {\n  Caption = \"" + std::string(bytes, 'x') + "\"\n}\n";
}

TEST_F(FormCompiler, AFileSizeLimitIsAFailedWriteThatLeavesTheOldFile) {
  WriteFile(dir_ / "big.form", LargeSource(400'000), 0644);
  WriteFile(dir_ / "out.tpf0", "the previous stream", 0644);
  const Finished run = harness::Run(
      {.command = {"/bin/sh", "-c", "ulimit -f 100; exec \"$0\" \"$@\"", FORM_COMPILER_PATH,
                   (dir_ / "big.form").string(), (dir_ / "out.tpf0").string()}});
  // Passing the limit raises SIGXFSZ, which kills by default, so exiting with 1 and "File too
  // large" requires that the default action not apply.
  EXPECT_TRUE(run.Exited(1)) << run;
  EXPECT_EQ(run.err,
            "form-compiler: cannot write " + (dir_ / "out.tpf0").string() + ": File too large.\n");
  EXPECT_EQ(ReadFile(dir_ / "out.tpf0"), "the previous stream");
  EXPECT_EQ(Entries(), (std::set<std::string>{"big.form", "out.tpf0"}));
}

// A signal while the stream is written (caught the moment its temporary file appears) ends the
// program by that signal, with the temporary file gone and the old file as it was.
TEST_F(FormCompiler, ASignalWhileWritingLeavesNothingAndTheOldFile) {
  // Large enough that writing takes a while, yet under the 16 MiB, 16777216 bytes, above which a
  // source is refused.
  const std::string source = LargeSource(15'000'000);
  WriteFile(dir_ / "big.form", source, 0644);
  const std::size_t stream_size = form::EncodeFormStream(form::ParseFormText(source)).size();
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir_.c_str(), IN_CREATE), 0);
  int caught = 0;
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    for (int run = 0; run < 4; ++run) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) + ", run " + std::to_string(run));
      WriteFile(dir_ / "out.tpf0", "the previous stream", 0644);
      harness::Process compiler({.command = {FORM_COMPILER_PATH, (dir_ / "big.form").string(),
                                             (dir_ / "out.tpf0").string()}});
      pollfd created{watch, POLLIN, 0};
      ASSERT_EQ(poll(&created, 1, 20000), 1);
      compiler.Signal(signal_number);
      char events[4096];
      // Takes the events off the queue, or the next run's poll would return at once on this run's
      // event. The signal is sent first, as the program may finish writing meanwhile.
      ASSERT_GT(read(watch, events, sizeof events), 0);
      const harness::ProcessStatus status = compiler.WaitForExit();
      // Too late to stop it, the whole stream is in place; else the old file is.
      if (status.Exited(0)) {
        EXPECT_EQ(ReadFile(dir_ / "out.tpf0").size(), stream_size) << "not the stream";
      } else {
        EXPECT_TRUE(status.KilledBy(signal_number)) << status;
        EXPECT_EQ(ReadFile(dir_ / "out.tpf0"), "the previous stream");
        ++caught;
      }
      EXPECT_EQ(Entries(), (std::set<std::string>{"big.form", "out.tpf0"}));
    }
  }
  close(watch);
  // Either ending is allowed in a single run, but if all twelve had finished in time the test
  // would have shown nothing about signals.
  EXPECT_GT(caught, 0) << "no signal came while the stream was written";
}

// Its own standard output, named as the system names it, is written straight into, whatever it
// is; a pipe of its own at any other name is still no regular file.
TEST_F(FormCompiler, ItsOwnStandardOutputIsWrittenStraightInto) {
  // These names all lead to the program's own descriptor 1, where renaming a finished file into
  // place would not deliver the stream to the reader; it must arrive in run.out byte for byte.
  for (const char* out : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(out);
    const Finished run = harness::Run({.command = {FORM_COMPILER_PATH, FORM1_SOURCE_PATH, out}});
    EXPECT_TRUE(run.Exited(0)) << run;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out == ExpectedStream()) << "not the stream";
  }
}

TEST_F(FormCompiler, WrongArgumentsShowTheUsage) {
  const Finished run = harness::Run({.command = {FORM_COMPILER_PATH, FORM1_SOURCE_PATH}});
  // Status 2 tells wrong usage from the 1 of a failed read, parse or write.
  EXPECT_TRUE(run.Exited(2));
  EXPECT_EQ(run.err, "usage: form-compiler SOURCE STREAM\n");
}

}  // namespace
