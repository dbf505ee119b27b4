#include "harness/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

// Declared by the C library's headers only from a late point release of Debian 12 on; the system
// call is the same on every one.
#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif

extern char** environ;

namespace harness {

namespace {

using Clock = std::chrono::steady_clock;

std::string_view NameOf(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

// This process's environment with `changes` applied.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name = NameOf(*entry);
    if (std::none_of(changes.begin(), changes.end(), [&](auto& c) { return NameOf(c) == name; }))
      environment.emplace_back(*entry);
  }
  for (const std::string& change : changes) {
    if (change.find('=') != std::string::npos) environment.push_back(change);
  }
  return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// An unnamed file that collects a captured stream, so that nothing is left in /tmp however the
// test ends and a child never blocks on a full pipe. Only its own child gets it.
std::FILE* CaptureFile(const Output& output) {
  if (output.kind != Output::kCaptured) return nullptr;
  std::FILE* file = std::tmpfile();
  if (file == nullptr || ::fcntl(fileno(file), F_SETFD, FD_CLOEXEC) != 0) {
    throw std::runtime_error("cannot create a file for a child's output");
  }
  return file;
}

// The descriptor the child's stream is set to; -1 leaves the inherited one.
int TargetOf(const Output& output, std::FILE* captured, int null_fd) {
  switch (output.kind) {
    case Output::kCaptured:
      return fileno(captured);
    case Output::kDiscarded:
      return null_fd;
    case Output::kInherited:
      return -1;
    case Output::kDescriptor:
      return output.fd;
  }
  return -1;
}

std::string ReadAll(std::FILE* file) {
  if (file == nullptr) return {};
  std::string text;
  char buffer[4096];
  for (off_t offset = 0;;) {
    const ssize_t n = ::pread(fileno(file), buffer, sizeof buffer, offset);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
  return text;
}

// The fields of /proc/PID/stat from the state (field 3) on: the command name before it is in
// parentheses and may itself hold spaces and parentheses.
std::optional<std::istringstream> StatFields(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  const std::size_t end = line.rfind(')');
  if (end == std::string::npos) return std::nullopt;
  return std::istringstream(line.substr(end + 1));
}

}  // namespace

ProcessStatus ProcessStatus::FromWaitStatus(int wait_status) {
  ProcessStatus status;
  if (WIFEXITED(wait_status)) {
    status.kind_ = kExited;
    status.value_ = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    status.kind_ = kKilled;
    status.value_ = WTERMSIG(wait_status);
  }
  return status;
}

std::ostream& operator<<(std::ostream& out, const ProcessStatus& status) {
  switch (status.kind_) {
    case ProcessStatus::kRunning:
      return out << "still running";
    case ProcessStatus::kExited:
      return out << "exited with " << status.value_;
    case ProcessStatus::kKilled:
      return out << "killed by signal " << status.value_ << " (" << strsignal(status.value_) << ")";
  }
  return out;
}

Process::Process(const Launch& launch)
    : output_(CaptureFile(launch.output)), error_(CaptureFile(launch.error)) {
  if (launch.command.empty()) throw std::invalid_argument("a process needs a program to run");
  // Everything the child needs is made before the fork: after it, only calls that are safe
  // between fork and exec.
  std::vector<std::string> arguments = launch.command;
  std::vector<std::string> environment = EnvironmentWith(launch.environment);
  const std::vector<char*> argv = Pointers(arguments);
  const std::vector<char*> envp = Pointers(environment);
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) throw std::runtime_error("cannot open /dev/null");
  const int out_fd = TargetOf(launch.output, output_.get(), null_fd);
  const int err_fd = TargetOf(launch.error, error_.get(), null_fd);
  const bool drop_privileges = launch.unprivileged && ::geteuid() == 0;

  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(null_fd, STDIN_FILENO);
    if (out_fd >= 0) ::dup2(out_fd, STDOUT_FILENO);
    if (err_fd >= 0) ::dup2(err_fd, STDERR_FILENO);
    ::setpgid(0, 0);
    ::umask(022);
    // Signals as a fresh program expects them: a shell that started this process in the
    // background, say, has it ignoring SIGINT, which would otherwise pass on to the child.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
      ::sigaction(signal_number, &default_action, nullptr);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (drop_privileges && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(errno == ENOENT ? 127 : 126);
  }
  ::close(null_fd);
  if (pid_ < 0) throw std::runtime_error(std::string("cannot fork: ") + std::strerror(errno));
  // Where the kernel offers it, a descriptor that becomes readable when the child ends lets a
  // wait return the moment it does. Asked once only where it is missing (under valgrind, say).
  static bool pidfd_missing = false;
  if (!pidfd_missing) {
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    pidfd_missing = pidfd_ < 0 && errno == ENOSYS;
  }
}

Process::~Process() {
  Kill();
  if (pidfd_ >= 0) ::close(pidfd_);
}

bool Process::Running() {
  if (!status_.Running()) return false;
  Reap(WNOHANG);
  return status_.Running();
}

void Process::Reap(int options) {
  int wait_status = 0;
  rusage usage{};
  if (::wait4(pid_, &wait_status, options, &usage) == pid_) {
    status_ = ProcessStatus::FromWaitStatus(wait_status);
    status_.peak_resident_bytes_ = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
  }
}

ProcessStatus Process::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Running()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    if (pidfd_ >= 0) {
      pollfd ended{pidfd_, POLLIN, 0};
      ::poll(&ended, 1, static_cast<int>(std::min<std::int64_t>(left.count(), INT_MAX)));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(1)));
    }
  }
  return status_;
}

void Process::Signal(int signal_number) {
  if (Running()) ::kill(pid_, signal_number);
}

void Process::Kill() {
  if (!Running()) return;
  ::kill(pid_, SIGKILL);
  Reap(0);
}

std::string Process::StandardOutput() const {
  return ReadAll(output_.get());
}

std::string Process::StandardError() const {
  return ReadAll(error_.get());
}

Finished Run(const Launch& launch, std::chrono::milliseconds timeout) {
  Process process(launch);
  const ProcessStatus status = process.WaitForExit(timeout);
  process.Kill();
  return {status, process.StandardOutput(), process.StandardError()};
}

std::optional<double> ProcessorSeconds(pid_t pid) {
  auto fields = StatFields(pid);
  if (!fields) return std::nullopt;
  // utime and stime are fields 14 and 15.
  std::string skip;
  for (int field = 3; field <= 13; ++field) *fields >> skip;
  unsigned long long user = 0, system = 0;
  if (!(*fields >> user >> system)) return std::nullopt;
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::optional<std::uint64_t> ResidentBytes(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (file >> key) {
    if (key == "VmRSS:") {
      std::uint64_t kib = 0;
      if (file >> kib) return kib * 1024;
      return std::nullopt;
    }
    file.ignore(1 << 20, '\n');
  }
  return std::nullopt;
}

std::optional<char> SchedulerState(pid_t pid) {
  auto fields = StatFields(pid);
  char state = 0;
  if (!fields || !(*fields >> state)) return std::nullopt;
  return state;
}

std::string WithoutFakeStacks() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (options ? options : "") +
         ":detect_stack_use_after_return=0";
}

}  // namespace harness
