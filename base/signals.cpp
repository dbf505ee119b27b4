#include "base/signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <exception>

namespace base {

namespace {

// Only read by the handlers, and only changed while signals are held off.
int remove_directory = -1;
char remove_name[256];
volatile sig_atomic_t output_complete = 0;
const char* program_name = "";

void RemoveUnfinishedOutput() {
  if (remove_directory >= 0) unlinkat(remove_directory, remove_name, 0);
}

void EndBySignal(int signal_number) {
  if (output_complete) _exit(0);
  RemoveUnfinishedOutput();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

// The backstop for a fault that no code of the program caught: nothing half-written stays. Where
// several threads fail at once, the first tells it and ends the program; the others wait for that.
[[noreturn]] void EndOnUncaughtException() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  static std::atomic_flag ending = ATOMIC_FLAG_INIT;
  if (ending.test_and_set()) {
    for (;;) pause();
  }
  RemoveUnfinishedOutput();
  constexpr char kSentence[] = ": stopped by an internal error.\n";
  [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, program_name, std::strlen(program_name));
  ignored = write(STDERR_FILENO, kSentence, sizeof kSentence - 1);
  _exit(1);
}

// Leaves the disposition alone if the program was started with the signal ignored.
void Handle(int signal_number, void (*handler)(int)) {
  struct sigaction old {};
  if (sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  // A second signal during the clean-up waits; the first one ends the program anyway.
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void HandleEndingSignals(const char* program) {
  program_name = program;
  std::set_terminate(EndOnUncaughtException);
  // Signals that report a fault of the program itself (SIGSEGV, SIGABRT and their like) keep
  // their default, so that a core dump or a sanitizer sees the state as it was.
  static constexpr int kEnding[] = {
      SIGHUP,    SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
      SIGTERM,   SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
  };
  for (const int s : kEnding) Handle(s, EndBySignal);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) Handle(s, EndBySignal);
  Handle(SIGXFSZ, SIG_IGN);
}

SignalHold::SignalHold() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &saved_);
}

SignalHold::~SignalHold() {
  sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

void RemoveOnSignal(int directory_fd, const char* name) {
  std::strncpy(remove_name, name, sizeof remove_name - 1);
  remove_directory = directory_fd;
}

void ForgetRemoveOnSignal() {
  remove_directory = -1;
}

void MarkOutputComplete() {
  output_complete = 1;
}

}  // namespace base
