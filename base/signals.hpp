#pragma once
// What signals and a last-resort failure do to a program that writes a file beside its target.
// Every catchable signal that would end the program first removes the one file registered here
// (an unfinished output), then ends the program as it would have; once the output is complete, a
// signal no longer changes the outcome and the program ends with status 0. A file-size limit
// (SIGXFSZ) makes the write fail instead. A signal that was ignored when the program started
// stays ignored, so that nohup and its like keep working.

#include <signal.h>

namespace base {

// Installs the handlers above, and one for std::terminate that removes the registered file and
// ends the program with status 1 after one sentence on standard error, which begins with
// `program` (a string that lives as long as the program).
void HandleEndingSignals(const char* program);

// Holds off every signal in this thread for its lifetime, so that creating or renaming a file and
// registering it happen as one step.
class SignalHold {
 public:
  SignalHold();
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t saved_;
};

// The file to remove if a signal ends the program: `name` (shorter than 256 bytes) in the
// directory open as `directory_fd`. Call under a SignalHold.
void RemoveOnSignal(int directory_fd, const char* name);
void ForgetRemoveOnSignal();

// The output is in place: from now on a signal ends the program with status 0. Call under a
// SignalHold, in the same step as the one that completes the output.
void MarkOutputComplete();

}  // namespace base
