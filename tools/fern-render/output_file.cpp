#include "tools/fern-render/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "base/shown_text.hpp"
#include "tools/fern-render/signals.hpp"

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

// The path a chain of symbolic links at `path` ends in, existing or not; errno set on failure.
bool FollowLinks(std::string& path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0) return errno == ENOENT;
    if (!S_ISLNK(link.st_mode)) return true;
    std::string target(static_cast<std::size_t>(link.st_size) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return false;
    target.resize(static_cast<std::size_t>(length));
    path = target.starts_with('/') ? target : DirectoryOf(path) + "/" + target;
  }
  errno = ELOOP;
  return false;
}

// A name of fixed, short length, so that any target name the file system accepts leaves room.
std::string TemporaryName() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937 random{std::random_device{}()};
  std::string name = ".fern-render-";
  for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

bool IsStandardOutput(const struct stat& file) {
  struct stat standard_output {};
  return fstat(STDOUT_FILENO, &standard_output) == 0 && file.st_dev == standard_output.st_dev &&
         file.st_ino == standard_output.st_ino;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(const std::string& target)
    : name_(target == "-" ? "standard output" : base::Quoted(target)) {
  Open(target);
}

OutputFile::~OutputFile() {
  Discard();
  if (directory_fd_ >= 0) close(directory_fd_);
}

void OutputFile::Open(const std::string& target) {
  if (target == "-") {
    fd_ = STDOUT_FILENO;
    is_standard_output_ = true;
    return;
  }
  struct stat existing {};
  if (stat(target.c_str(), &existing) == 0) {
    if (S_ISREG(existing.st_mode)) {
      // Renaming onto the link would replace the link, not the file the user means.
      std::string path = target;
      if (!FollowLinks(path)) return Fail(std::strerror(errno));
      struct stat followed {};
      if (stat(path.c_str(), &followed) == 0 && followed.st_dev == existing.st_dev &&
          followed.st_ino == existing.st_ino) {
        return OpenReplacement(path, &existing);
      }
      // A link of /proc (/dev/stdout, say) may lead to a file that no name leads back to.
      return OpenStream(target);
    }
    if (S_ISDIR(existing.st_mode)) return Fail("is a directory");
    if (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode)) return OpenStream(target);
    return Fail("it is not a regular file, a pipe or a character device");
  }
  // A name ending in "/" means a directory; fern-render writes only files.
  if (errno != ENOENT || target.ends_with('/')) return Fail(std::strerror(errno));
  std::string path = target;
  if (!FollowLinks(path)) return Fail(std::strerror(errno));
  OpenReplacement(path, nullptr);
}

void OutputFile::OpenStream(const std::string& path) {
  fd_ = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) return Fail(std::strerror(errno));
  owns_fd_ = true;
  struct stat stream {};
  is_standard_output_ = fstat(fd_, &stream) == 0 && IsStandardOutput(stream);
}

void OutputFile::OpenReplacement(const std::string& path, const struct stat* existing) {
  // The file is replaced, not written into, so its own permissions would not be asked.
  if (existing != nullptr && access(path.c_str(), W_OK) != 0) return Fail(std::strerror(errno));
  directory_fd_ = open(DirectoryOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory_fd_ < 0) return Fail(std::strerror(errno));
  replaced_ = BaseNameOf(path);
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    const std::string name = TemporaryName();
    const SignalHold hold;
    fd_ = openat(directory_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      temporary_ = name;
      RemoveOnSignal(directory_fd_, name.c_str());
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (fd_ < 0) return Fail(std::strerror(errno));
  owns_fd_ = true;
  mode_t mode = NewFileMode();
  if (existing != nullptr) {
    // Keep the owner and the group where the caller may; then the permission bits, which a change
    // of owner would otherwise clear.
    if (fchown(fd_, existing->st_uid, existing->st_gid) != 0 &&
        fchown(fd_, static_cast<uid_t>(-1), existing->st_gid) != 0) {
      // Not an error: the new file is then the caller's, as any file it creates.
    }
    mode = existing->st_mode & 0777;
    is_standard_output_ = IsStandardOutput(*existing);
  }
  if (fchmod(fd_, mode) != 0) {
    const int error_number = errno;
    Discard();
    Fail(std::strerror(error_number));
  }
}

void OutputFile::Fail(const std::string& reason) {
  error_ = CannotWrite(reason);
}

std::string OutputFile::CannotWrite(const std::string& reason) const {
  return "cannot write " + name_ + ": " + reason + ".";
}

void OutputFile::Discard() {
  if (owns_fd_) close(fd_);
  fd_ = -1;
  owns_fd_ = false;
  if (!temporary_.empty()) {
    const SignalHold hold;
    unlinkat(directory_fd_, temporary_.c_str(), 0);
    ForgetRemoveOnSignal();
    temporary_.clear();
  }
}

bool OutputFile::Commit() {
  if (fd_ < 0) return false;
  int error_number = 0;
  if (!temporary_.empty() && fsync(fd_) != 0) error_number = errno;
  if (owns_fd_ && close(fd_) != 0 && error_number == 0) error_number = errno;
  owns_fd_ = false;
  fd_ = -1;
  if (error_number == 0 && !temporary_.empty()) {
    const SignalHold hold;
    if (renameat(directory_fd_, temporary_.c_str(), directory_fd_, replaced_.c_str()) == 0) {
      ForgetRemoveOnSignal();
      temporary_.clear();
    } else {
      error_number = errno;
    }
  }
  if (error_number != 0) {
    Discard();
    Fail(std::strerror(error_number));
    return false;
  }
  return true;
}

}  // namespace fern_render
