#pragma once
// Reading a whole file from outside, bounded: a device that never ends (/dev/zero) or a file
// that grows while it is read cannot exhaust memory, and the content takes its size and no more.

#include <cstddef>
#include <string>

namespace base {

struct FileContent {
  std::string bytes;       // the whole file, when read
  int error = 0;           // errno of a failed open or read (EISDIR for a directory), else 0
  bool too_large = false;  // it holds more than the limit: bytes is then incomplete
};

// The content of the file at `path`, of at most `limit` bytes.
FileContent ReadFileAtMost(const std::string& path, std::size_t limit);
// The same from a descriptor open for reading (standard input, say), which stays open.
FileContent ReadDescriptorAtMost(int fd, std::size_t limit);

}  // namespace base
