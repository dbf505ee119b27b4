/*
 * Fills closed standard descriptors from 0 upwards, and prints text with an immediate flush, so
 * that an error held back by buffering still reaches the caller.
 */
#include "tools/fern-render/standard_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fern_render {

bool OpenNullOnClosedStandardDescriptors() {
  bool output_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) output_closed = true;
    // open returns the lowest free descriptor, which is this one.
    if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) {
      dprintf(STDERR_FILENO, "fern-render: cannot open /dev/null: %s.\n", std::strerror(errno));
      _exit(1);
    }
  }
  return output_closed;
}

std::string Print(std::FILE* stream, std::string_view text) {
  // Cleared so that an older error is not reported as this one; if the failure sets no errno, EIO
  // is reported.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fflush(stream) != 0) {
    return std::strerror(errno != 0 ? errno : EIO);
  }
  return {};
}

}  // namespace fern_render
