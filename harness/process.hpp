#pragma once
// Child processes for the tests and benchmarks: started with a chosen environment and standard
// streams, waited for with a time-out, signalled, and read about in /proc while they run.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace harness {

// Where one of a child's standard streams goes: kept for reading back (the default), thrown
// away, shared with this process, or into a descriptor the caller holds open (a terminal, say).
struct Output {
  enum Kind { kCaptured, kDiscarded, kInherited, kDescriptor } kind = kCaptured;
  int fd = -1;
  static Output To(int fd) { return {kDescriptor, fd}; }
};

// What to start. A program named without a '/' is looked for along PATH; when it cannot be
// started the child exits with 127 (not found) or 126 (any other reason), as a shell's would.
struct Launch {
  std::vector<std::string> command;        // the program, then its arguments
  std::vector<std::string> environment{};  // "NAME=value" sets, a bare "NAME" unsets
  Output output{};                         // standard output
  Output error{};                          // standard error
  bool unprivileged = false;               // as user and group 65534 when this process is root
};

// How a process stands: still running, exited with a code, or killed by a signal.
class ProcessStatus {
 public:
  bool Running() const { return kind_ == kRunning; }
  bool Exited() const { return kind_ == kExited; }  // with any code
  bool Exited(int code) const { return kind_ == kExited && value_ == code; }
  bool KilledBy(int signal_number) const { return kind_ == kKilled && value_ == signal_number; }
  // The most memory the process had resident at once, once it has ended.
  std::uint64_t PeakResidentBytes() const { return peak_resident_bytes_; }
  friend std::ostream& operator<<(std::ostream& out, const ProcessStatus& status);

 private:
  friend class Process;
  static ProcessStatus FromWaitStatus(int wait_status);
  enum Kind { kRunning, kExited, kKilled } kind_ = kRunning;
  int value_ = 0;
  std::uint64_t peak_resident_bytes_ = 0;
};

// A started child; standard input is /dev/null and it leads a process group of its own. One
// still running on destruction is killed and reaped.
class Process {
 public:
  explicit Process(const Launch& launch);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running();
  // Blocks until the child ends or `timeout` has passed; a Running() status means the latter.
  ProcessStatus WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Sends a signal unless the child has already been reaped (its pid may then be another's).
  void Signal(int signal_number);
  // Ends it at once, if it still runs, and reaps it.
  void Kill();
  // What it has written so far into a captured stream; empty for any other.
  std::string StandardOutput() const;
  std::string StandardError() const;

 private:
  struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  void Reap(int options);  // waits as wait4 with `options` does, and keeps the status

  std::unique_ptr<std::FILE, CloseFile> output_;  // null unless captured
  std::unique_ptr<std::FILE, CloseFile> error_;
  pid_t pid_ = -1;
  int pidfd_ = -1;  // readable once the child has ended; -1 where the kernel lacks it
  ProcessStatus status_;
};

// The outcome of a program run to its end; its status is Running() if it had not ended by the
// time-out (it is killed then).
struct Finished : ProcessStatus {
  std::string out;
  std::string err;
};
Finished Run(const Launch& launch, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// What the kernel says of a process while it exists (nullopt once it is gone): user plus system
// processor time, resident memory (VmRSS), and the one-letter scheduler state (R, S, Z, ...).
std::optional<double> ProcessorSeconds(pid_t pid);
std::optional<std::uint64_t> ResidentBytes(pid_t pid);
std::optional<char> SchedulerState(pid_t pid);

// The environment entry for a child whose resident memory a test follows. Under AddressSanitizer
// the fake stack frames that catch a use after return are handed out round a ring before any is
// reused, so resident memory grows by their pages for a long while: the checker's memory, which
// would hide the program's. Harmless in a build without the sanitizer.
std::string WithoutFakeStacks();

}  // namespace harness
