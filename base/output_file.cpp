#include "base/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "base/signals.hpp"
#include "base/standard_streams.hpp"

namespace base {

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
std::string TemporaryName(std::string_view prefix) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937 random{std::random_device{}()};
  std::string name(prefix);
  for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// The standard descriptor, 1 or 2, whose file `file` is, or -1. One closed at the start holds
// /dev/null in its place, which is no stream of the caller's.
int StandardDescriptorOf(const struct stat& file) {
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if (WasClosedAtStart(fd)) continue;
    struct stat standard {};
    if (fstat(fd, &standard) == 0 && file.st_dev == standard.st_dev &&
        file.st_ino == standard.st_ino) {
      return fd;
    }
  }
  return -1;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(const std::string& target, const OutputRules& rules) : rules_(rules) {
  Open(target);
}

OutputFile::~OutputFile() {
  Discard();
  if (directory_fd_ >= 0) close(directory_fd_);
}

void OutputFile::Open(const std::string& target) {
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if ((target == "-" ? fd == STDOUT_FILENO : NamesStandardDescriptor(target, fd)) &&
        WasClosedAtStart(fd)) {
      return Fail(Problem::kClosedStream);
    }
  }
  if (target == "-") {
    fd_ = standard_descriptor_ = STDOUT_FILENO;
    return;
  }
  struct stat existing {};
  if (stat(target.c_str(), &existing) != 0) {
    // A name ending in "/" means a directory; only files are written.
    if (errno != ENOENT || target.ends_with('/')) return Fail(Problem::kSystem, errno);
    std::string path = target;
    if (!FollowLinks(path)) return Fail(Problem::kSystem, errno);
    if (path != target && !rules_.links_to_nothing) return Fail(Problem::kLinkToNothing);
    return OpenReplacement(path, false);
  }
  // Replacing the file that a standard stream writes into would lose what the stream holds and
  // what it is still to get: the bytes go through the stream itself.
  if (const int standard = StandardDescriptorOf(existing); standard >= 0) {
    fd_ = standard_descriptor_ = standard;
    return;
  }
  if (S_ISREG(existing.st_mode)) {
    // Renaming onto the link would replace the link, not the file the user means.
    std::string path = target;
    if (!FollowLinks(path)) return Fail(Problem::kSystem, errno);
    struct stat followed {};
    if (stat(path.c_str(), &followed) == 0 && followed.st_dev == existing.st_dev &&
        followed.st_ino == existing.st_ino) {
      return OpenReplacement(path, true);
    }
    // A link of /proc may lead to a file that no name leads back to.
    if (rules_.streams) return OpenStream(target);
    return Fail(Problem::kNotAFileOrStream);
  }
  if (S_ISDIR(existing.st_mode)) return Fail(Problem::kDirectory);
  if (rules_.streams && (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode))) {
    return OpenStream(target);
  }
  Fail(Problem::kNotAFileOrStream);
}

void OutputFile::OpenStream(const std::string& path) {
  fd_ = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) return Fail(Problem::kSystem, errno);
  owns_fd_ = true;
}

void OutputFile::OpenReplacement(const std::string& path, bool exists) {
  // The file is replaced, not written into, so its own permissions would not be asked.
  if (exists && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return Fail(Problem::kSystem, errno);
  }
  // Open for reading, so that the rename can be synced; a directory the caller may write into
  // but not read is still written into, without that.
  const std::string directory = DirectoryOf(path);
  directory_fd_ = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_fd_ < 0 && errno == EACCES) {
    directory_fd_ = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (directory_fd_ < 0) return Fail(Problem::kSystem, errno);
  replaced_ = BaseNameOf(path);
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    const std::string name = TemporaryName(rules_.temporary_prefix);
    const SignalHold hold;
    fd_ = openat(directory_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      temporary_ = name;
      RemoveOnSignal(directory_fd_, name.c_str());
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (fd_ < 0) return Fail(Problem::kSystem, errno);
  owns_fd_ = true;
  mode_t mode = NewFileMode();
  struct stat old {};
  if (exists && fstatat(directory_fd_, replaced_.c_str(), &old, 0) == 0) {
    // Keep the owner and the group where the caller may; then the permission bits, which a change
    // of owner would otherwise clear.
    if (fchown(fd_, old.st_uid, old.st_gid) != 0 &&
        fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Not an error: the new file is then the caller's, as any file it creates.
    }
    mode = old.st_mode & 0777;
  }
  if (fchmod(fd_, mode) != 0) {
    const int error = errno;
    Discard();
    Fail(Problem::kSystem, error);
  }
}

std::string OutputFile::Reason() const {
  switch (problem_) {
    case Problem::kDirectory:
      return "it is a directory";
    case Problem::kNotAFileOrStream:
      return rules_.streams ? "it is not a regular file, a pipe or a character device"
                            : "it is not a regular file";
    case Problem::kLinkToNothing:
      return "it is a symbolic link to nothing";
    case Problem::kClosedStream:
      return "it is closed";
    case Problem::kNone:
    case Problem::kSystem:
      break;
  }
  return std::strerror(error_number_);
}

void OutputFile::Fail(Problem problem, int error_number) {
  problem_ = problem;
  error_number_ = error_number;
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
  int error = 0;
  if (!temporary_.empty() && fsync(fd_) != 0) error = errno;
  if (owns_fd_ && close(fd_) != 0 && error == 0) error = errno;
  owns_fd_ = false;
  fd_ = -1;
  if (error == 0 && !temporary_.empty()) {
    const SignalHold hold;
    if (renameat(directory_fd_, temporary_.c_str(), directory_fd_, replaced_.c_str()) == 0) {
      ForgetRemoveOnSignal();
      MarkOutputComplete();
      temporary_.clear();
    } else {
      error = errno;
    }
  }
  if (error != 0) {
    Discard();
    Fail(Problem::kSystem, error);
    return false;
  }
  // The rename itself lasts only once the directory is on disk; the file is in place by now
  // either way, so a failure here is no reason to report the output lost.
  if (directory_fd_ >= 0) fsync(directory_fd_);
  const SignalHold hold;
  MarkOutputComplete();
  return true;
}

}  // namespace base
