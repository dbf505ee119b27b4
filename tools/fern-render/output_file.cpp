#include "tools/fern-render/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/fern-render/options.hpp"

namespace fern_render {

namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mode a newly created file gets (0666 less the umask), which mkstemp's 0600 would not give.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
  const std::string base = BaseNameOf(target_);
  if (base.empty()) {
    Fail("is a directory", EISDIR);
    return;
  }
  struct stat existing {};
  if (stat(target_.c_str(), &existing) == 0) {
    // Renaming onto a directory, a device or a pipe would replace it rather than write into it.
    if (S_ISDIR(existing.st_mode)) {
      Fail("is a directory", EISDIR);
      return;
    }
    if (!S_ISREG(existing.st_mode)) {
      error_ = "cannot write " + Quoted(target_) + ": it is not a regular file.";
      return;
    }
    // The file is replaced, not written into, so its own permissions would not be asked.
    if (access(target_.c_str(), W_OK) != 0) {
      Fail("", errno);
      return;
    }
  }

  const std::string dir = DirectoryOf(target_);
  std::string pattern = (dir == "/" ? "" : dir) + "/." + base + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    Fail("", errno);
    return;
  }
  temporary_ = name.data();
  if (fchmod(fd, NewFileMode()) != 0 || (file_ = fdopen(fd, "wb")) == nullptr) {
    const int error_number = errno;
    close(fd);
    unlink(temporary_.c_str());
    temporary_.clear();
    Fail("", error_number);
  }
}

OutputFile::~OutputFile() {
  Discard();
}

bool OutputFile::Fail(const std::string& what, int error_number) {
  std::string reason = what.empty() ? std::strerror(error_number) : what;
  error_ = "cannot write " + Quoted(target_) + ": " + reason + ".";
  return false;
}

void OutputFile::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
  }
}

bool OutputFile::Commit() {
  if (file_ == nullptr) return false;
  int error_number = 0;
  if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) error_number = errno;
  if (std::fclose(file_) != 0 && error_number == 0) error_number = errno;
  file_ = nullptr;
  if (error_number == 0 && rename(temporary_.c_str(), target_.c_str()) != 0) error_number = errno;
  if (error_number != 0) {
    Discard();
    return Fail("", error_number);
  }
  temporary_.clear();
  return true;
}

}  // namespace fern_render
