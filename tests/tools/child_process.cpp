/*
 * Starts programs with fork and exec and collects how they ended. RunProgram captures output in
 * temporary files, waits up to 60 seconds and reads them back; Start returns at once, and its
 * caller must later reap the child, as WaitFor does. Both go through Spawn, whose child reports a
 * failed start as status 126.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace fern_render_test {

namespace {

pid_t Spawn(const Launch& launch, int stdout_fd, int stderr_fd) {
  std::vector<char*> argv;
  for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int null_fd = open("/dev/null", O_RDWR);
  dup2(null_fd, STDIN_FILENO);
  dup2(stdout_fd >= 0 ? stdout_fd : null_fd, STDOUT_FILENO);
  dup2(stderr_fd >= 0 ? stderr_fd : null_fd, STDERR_FILENO);
  umask(022);
  // The group goes first: once the user is changed, the right to change the group is gone.
  if (launch.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
    _exit(126);
  }
  execv(argv[0], argv.data());
  _exit(126);
}

std::string Slurp(std::FILE* file) {
  // The child wrote through the same file offset, which now stands at the end.
  std::rewind(file);
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

}  // namespace

bool Finished::Exited(int code) const {
  return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == code;
}

bool Finished::KilledBy(int signal_number) const {
  return WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == signal_number;
}

Finished RunProgram(const Launch& launch) {
  // Files, unlike pipes, cannot fill up and block a child that nobody reads from while it runs.
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const pid_t pid =
      Spawn(launch, fileno(out), launch.stderr_fd >= 0 ? launch.stderr_fd : fileno(err));
  Finished finished;
  // On Linux a status of -1 satisfies neither Exited nor KilledBy, so a timeout matches no
  // expected ending.
  if (!WaitFor(pid, 60, finished.wait_status)) finished.wait_status = -1;
  finished.out = Slurp(out);
  finished.err = Slurp(err);
  return finished;
}

pid_t Start(const Launch& launch) {
  return Spawn(launch, -1, launch.stderr_fd);
}

bool WaitFor(pid_t pid, double seconds, int& wait_status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &wait_status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &wait_status, 0);
  return false;
}

}  // namespace fern_render_test
