// The process module as the tests and benchmarks lean on it: what a child sees when it starts,
// how it ended, its streams, the time-outs, and /proc read while it runs.

#include "harness/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

namespace harness {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs the script under sh with a limit of 20 seconds. A script that hangs comes back as still
// running, so a check such as Exited(0) fails instead of blocking the suite. In the environment,
// NAME=value sets a variable and a bare NAME removes it.
Finished Shell(const std::string& script, std::vector<std::string> environment = {}) {
  return harness::Run({.command = {"sh", "-c", script}, .environment = std::move(environment)},
                      20s);
}

// Signal 0 delivers nothing and only asks whether the pid can be signalled. A zombie still counts,
// so false for a child of ours means it was reaped as well as killed.
bool Exists(pid_t pid) {
  return ::kill(pid, 0) == 0;
}

TEST(Process, ReportsHowTheChildEnded) {
  const struct {
    std::vector<std::string> command;
    std::string expected;
  } cases[] = {
      {{"sh", "-c", "exit 0"}, "exited with 0"},
      {{"sh", "-c", "exit 3"}, "exited with 3"},
      {{"sh", "-c", "kill -TERM $$"}, "killed by signal 15 (Terminated)"},
      {{"sh", "-c", "kill -KILL $$"}, "killed by signal 9 (Killed)"},
      {{"no-such-program-anywhere"}, "exited with 127"},
      {{"/dev/null"}, "exited with 126"},  // there, but not a program
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.back());
    std::ostringstream shown;
    // Going through operator<< checks the status and its wording at once. 127 and 126 are the
    // shell's own codes for a command not found and one found but not executable.
    shown << harness::Run({.command = c.command});
    EXPECT_EQ(shown.str(), c.expected);
  }
  // Even while this process ignores SIGINT, as one that a shell started in the background does.
  const auto previous = std::signal(SIGINT, SIG_IGN);
  // An ignored signal stays ignored across exec, and sh cannot reset one ignored at its start.
  // Unless the child gets the default action back, it would survive this kill and exit with 0.
  const Finished killed = Shell("kill -INT $$");
  std::signal(SIGINT, previous);
  EXPECT_TRUE(killed.KilledBy(SIGINT)) << killed;
  EXPECT_FALSE(killed.Exited());
  // A real death by signal must not pass for the 128 + 2 = 130 with which a shell reports one.
  EXPECT_FALSE(killed.Exited(128 + SIGINT));
}

TEST(Process, CapturesDiscardsOrPassesOnEachStream) {
  const std::string script = "printf 'to out'; printf 'to err' >&2";
  const Finished both = Shell(script);
  EXPECT_TRUE(both.Exited(0)) << both;
  EXPECT_EQ(both.out, "to out");
  EXPECT_EQ(both.err, "to err");

  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const Finished redirected = harness::Run({.command = {"sh", "-c", script},
                                            .output = {Output::kDiscarded},
                                            .error = Output::To(pipe_fds[1])});
  ::close(pipe_fds[1]);
  char buffer[64] = {};
  // The child has ended and our write end is closed, so a child that wrote nothing gives 0 here
  // rather than a read that blocks. The byte held back keeps the buffer terminated for the
  // comparison below.
  EXPECT_EQ(::read(pipe_fds[0], buffer, sizeof buffer - 1), 6);
  ::close(pipe_fds[0]);
  EXPECT_STREQ(buffer, "to err");
  EXPECT_EQ(redirected.out, "");
  EXPECT_EQ(redirected.err, "");

  // Output can be read while the child still runs.
  Process running({.command = {"sh", "-c", "echo started; exec sleep 30"}});
  // Polls every 5 ms for up to 20 s, less than the child's 30 s sleep, so the output is seen while
  // the child is alive.
  EXPECT_TRUE([&] {
    for (const auto deadline = std::chrono::steady_clock::now() + 20s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(5ms)) {
      if (running.StandardOutput() == "started\n") return true;
    }
    return false;
  }()) << running.StandardOutput();
  EXPECT_TRUE(running.Running());
}

TEST(Process, TheChildHasItsOwnEnvironmentNoInputAndItsOwnProcessGroup) {
  ASSERT_EQ(::setenv("FERN_HARNESS_KEPT", "inherited", 1), 0);
  ASSERT_EQ(::setenv("FERN_HARNESS_CHANGED", "inherited", 1), 0);
  ASSERT_EQ(::setenv("FERN_HARNESS_REMOVED", "inherited", 1), 0);
  // ${NAME-unset} prints "unset" only for a missing variable, not an empty one, and a=b shows that
  // the value starts after the first equals sign. cat returns at once only if the input is empty.
  // Field 5 of stat is the process group, which equals the shell's own pid when it leads its
  // group.
  const Finished run = Shell(
      "echo \"$FERN_HARNESS_KEPT ${FERN_HARNESS_CHANGED} ${FERN_HARNESS_REMOVED-unset} "
      "$FERN_HARNESS_ADDED\"; cat; umask; [ \"$(cut -d ' ' -f 5 /proc/$$/stat)\" = $$ ] && "
      "echo own group",
      {"FERN_HARNESS_CHANGED=changed", "FERN_HARNESS_REMOVED", "FERN_HARNESS_ADDED=a=b"});
  EXPECT_TRUE(run.Exited(0)) << run << run.err;
  EXPECT_EQ(run.out, "inherited changed unset a=b\n0022\nown group\n");
}

TEST(Process, RunsUnprivilegedWhenAskedAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can change its user";
  const Finished run = harness::Run({.command = {"id", "-u"}, .unprivileged = true});
  EXPECT_TRUE(run.Exited(0)) << run << run.err;
  EXPECT_EQ(run.out, "65534\n");
}

TEST(Process, AWaitEndsWithTheChildOrAtTheTimeOutAndAChildStillRunningIsKilled) {
  pid_t pid = 0;
  {
    // The inner scope ends the Process while its pid, copied out, can still be looked up.
    Process sleeper({.command = {"sleep", "30"}});
    pid = sleeper.Pid();
    // Running out of time only ends the wait; the child is left alive.
    EXPECT_TRUE(sleeper.WaitForExit(100ms).Running());
    EXPECT_TRUE(Exists(pid));
  }
  EXPECT_FALSE(Exists(pid)) << "the sleeper outlived its Process";

  // A child that ends soon is seen to end then, not at the time-out.
  Process quick({.command = {"sleep", "0.1"}});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(quick.WaitForExit(120s).Exited(0));
  // The sleep takes 0.1 s and the limit is 120 s, so 60 s leaves room for a slow machine yet still
  // exposes a wait that ran to its limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
  quick.Signal(SIGKILL);  // reaped already: nothing is sent, to it or to whoever has its pid now
  EXPECT_TRUE(quick.WaitForExit().Exited(0));

  const Finished late = harness::Run({.command = {"sleep", "30"}}, 100ms);
  EXPECT_TRUE(late.Running());
}

TEST(Process, ProcReadsFollowTheChildThroughItsLife) {
  // A command name with spaces and parentheses, as the kernel shows it in /proc/PID/stat.
  const fs::path dir = fs::temp_directory_path() / ("fern-harness-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Splitting stat at spaces or at the first closing parenthesis would misread the fields after
  // this name; only the last parenthesis ends it.
  const fs::path odd_name = dir / "a) b (c";
  fs::create_symlink("/bin/sh", odd_name);
  // The loop uses only shell builtins, so this one process gathers the processor time and never
  // sleeps.
  Process busy({.command = {odd_name.string(), "-c", "while :; do :; done"}});

  std::optional<double> processor;
  for (const auto deadline = std::chrono::steady_clock::now() + 30s;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
    processor = ProcessorSeconds(busy.Pid());
    if (processor.value_or(0) >= 0.2) break;
  }
  EXPECT_GE(processor.value_or(0), 0.2);
  EXPECT_GT(ResidentBytes(busy.Pid()).value_or(0), 0u);
  EXPECT_EQ(SchedulerState(busy.Pid()).value_or('?'), 'R');

  const pid_t pid = busy.Pid();
  ::kill(pid, SIGKILL);
  // kill returns before the child is dead, hence the polling. Nothing may wait on busy until the
  // zombie has been seen, since that would reap it.
  for (const auto deadline = std::chrono::steady_clock::now() + 20s;
       SchedulerState(pid) != 'Z' && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(SchedulerState(pid).value_or('?'), 'Z') << "not reaped yet, so a zombie";
  EXPECT_TRUE(busy.WaitForExit().KilledBy(SIGKILL));
  // The wait above reaped the child and its /proc entry went with it, so each read must give no
  // value rather than a stale one.
  EXPECT_EQ(ProcessorSeconds(pid), std::nullopt);
  EXPECT_EQ(ResidentBytes(pid), std::nullopt);
  EXPECT_EQ(SchedulerState(pid), std::nullopt);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace harness
