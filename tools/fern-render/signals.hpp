#pragma once
// What signals do to a render. Every catchable signal that would end the program first removes
// the one file registered here (an unfinished output), then ends the program as it would have;
// a file-size limit (SIGXFSZ) makes the write fail instead. A signal that was ignored when the
// program started stays ignored, so that nohup and its like keep working.

#include <signal.h>

namespace fern_render {

void HandleSignals();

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

}  // namespace fern_render
