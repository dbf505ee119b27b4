#include "ifs/definition_file_reader.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ifs/error.hpp"
#include "ifs/limits.hpp"
#include "ifs/printable.hpp"

namespace ifs {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void FailToRead(const std::filesystem::path& path, int error) {
  throw ReadError("cannot read the definition file " + Printable(path.string()) + ": " +
                  std::strerror(error));
}

}  // namespace

std::string ReadDefinitionFile(const std::filesystem::path& path) {
  std::error_code status;
  // fopen opens a directory for reading on Linux and fails only at the first read.
  if (std::filesystem::is_directory(path, status)) FailToRead(path, EISDIR);
#if defined(_WIN32)
  const std::unique_ptr<std::FILE, FileCloser> file(_wfopen(path.c_str(), L"rb"));
#else
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
#endif
  if (!file) FailToRead(path, errno);
  std::string content;
  char buffer[1 << 16];
  // One byte past the limit is enough to know the file is too large, whatever its size claims
  // (a pipe or a file that grows while it is read has none).
  while (content.size() <= kMaxFileBytes) {
    const std::size_t read = std::fread(buffer, 1, sizeof buffer, file.get());
    content.append(buffer, read);
    if (read < sizeof buffer) break;
  }
  if (std::ferror(file.get())) FailToRead(path, errno != 0 ? errno : EIO);
  if (content.size() > kMaxFileBytes) {
    throw Error(Printable(path.string()) + ": the file is larger than " +
                std::to_string(kMaxFileBytes) + " bytes");
  }
  return content;
}

}  // namespace ifs
