#include "base/bounded_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace base {

FileContent ReadDescriptorAtMost(int fd, std::size_t limit) {
  FileContent content;
  struct stat status {};
  if (fstat(fd, &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      content.error = EISDIR;
      return content;
    }
    // A regular file's size is known: its bytes in one allocation of that size, rather than a
    // string grown by doubling, which can take twice as much on the way.
    if (S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= limit) {
      content.bytes.reserve(static_cast<std::size_t>(status.st_size) + 1);
    }
  }
  char buffer[1 << 16];
  // One byte past the limit is enough to know the file is too large, whatever its size claims
  // (a pipe or a file that grows while it is read has none).
  while (content.bytes.size() <= limit) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      content.error = errno;
      return content;
    }
    if (n == 0) break;
    content.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  content.too_large = content.bytes.size() > limit;
  return content;
}

FileContent ReadFileAtMost(const std::string& path, std::size_t limit) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {.bytes = {}, .error = errno};
  FileContent content = ReadDescriptorAtMost(fd, limit);
  close(fd);
  return content;
}

}  // namespace base
