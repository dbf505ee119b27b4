/*
 * Startup fills and flags each closed descriptor from 0 to 2, and Print later consults those
 * flags, so the filling must come before other files are opened.
 */
#include "base/standard_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace base {

namespace {
bool closed_at_start[3] = {false, false, false};
}  // namespace

void OpenNullOnClosedStandardDescriptors(const char* program) {
  // Ascending order matters: with 0 and 2 closed, 0 is filled first, so the later open yields 2.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed_at_start[fd] = true;
    // open returns the lowest free descriptor, which is this one.
    if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) {
      dprintf(STDERR_FILENO, "%s: cannot open /dev/null: %s.\n", program, std::strerror(errno));
      _exit(1);
    }
  }
}

bool WasClosedAtStart(int fd) {
  return fd >= 0 && fd <= 2 && closed_at_start[fd];
}

bool NamesStandardDescriptor(std::string_view path, int fd) {
  static constexpr std::string_view kNames[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  if (fd < 0 || fd > 2) return false;
  const std::string number = std::to_string(fd);
  // Spellings are compared exactly, so "/dev/fd/01" or a symbolic link does not match.
  return path == kNames[fd] || path == "/dev/fd/" + number || path == "/proc/self/fd/" + number;
}

std::string Print(std::FILE* stream, std::string_view text) {
  // Without this check /dev/null would swallow the text and report success.
  if (WasClosedAtStart(fileno(stream))) return "it is closed";
  // Cleared so that a stale error is not reported; a failure that sets none becomes EIO.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fflush(stream) != 0) {
    return std::strerror(errno != 0 ? errno : EIO);
  }
  return {};
}

}  // namespace base
