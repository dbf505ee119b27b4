#pragma once
// Runs a program as a person at a shell would: its own standard output and error captured, its
// exit status or signal reported, optionally as an unprivileged user.

#include <sys/types.h>

#include <string>
#include <vector>

namespace fern_render_test {

struct Finished {
  int wait_status = 0;
  std::string out;
  std::string err;

  bool Exited(int code) const;
  bool KilledBy(int signal_number) const;
};

struct Launch {
  std::vector<std::string> args;  // args[0] is the program
  int stderr_fd = -1;             // -1: captured
  bool unprivileged = false;      // run as user and group 65534 (only meaningful as root)
};

// The exit status 126 means the program could not be started, for example when an unprivileged
// user cannot reach it.
Finished RunProgram(const Launch& launch);

// Starts the program in the background, its output discarded unless stderr_fd is given.
pid_t Start(const Launch& launch);
// Waits for up to `seconds`; kills the program and reports a failure if it is still running.
bool WaitFor(pid_t pid, double seconds, int& wait_status);

}  // namespace fern_render_test
