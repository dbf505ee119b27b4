// form-compiler IN OUT: compiles the text source of a form description into its binary component
// stream. Faults in the text are reported as IN:LINE: message; every failure has exit status 1
// and leaves OUT as it was.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/bounded_file.hpp"
#include "base/shown_text.hpp"
#include "form/form_stream.hpp"
#include "form/form_text.hpp"

namespace {

// Far beyond any form description; it keeps a device like /dev/zero from exhausting memory.
constexpr std::size_t kMaxSourceSize = std::size_t{16} << 20;

// A failure, reported as one sentence on standard error.
struct Failure {
  std::string sentence;
};

Failure CannotRead(const std::string& path, const std::string& reason) {
  return {"form-compiler: cannot read " + base::EscapeControls(path) + ": " + reason + "."};
}
Failure CannotWrite(const std::string& path, const std::string& reason) {
  return {"form-compiler: cannot write " + base::EscapeControls(path) + ": " + reason + "."};
}

std::string ReadSource(const std::string& path) {
  base::FileContent content = base::ReadFileAtMost(path, kMaxSourceSize);
  if (content.error == EISDIR) throw CannotRead(path, "it is a directory");
  if (content.error != 0) throw CannotRead(path, std::strerror(content.error));
  if (content.too_large) {
    throw CannotRead(path, "it is larger than 16 MiB, more than any form description");
  }
  return std::move(content.bytes);
}

// The file that writing `out` replaces: `out` itself, or the file a symbolic link there leads
// to, as cp writes through it. `existing` is its status when there is one.
std::string Destination(const std::string& out, std::optional<struct stat>& existing) {
  std::string target = out;
  struct stat link {};
  if (lstat(out.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(out.c_str(), resolved) == nullptr) {
      throw CannotWrite(
          out, errno == ENOENT ? "it is a symbolic link to nothing" : std::strerror(errno));
    }
    target = resolved;
  }
  struct stat status {};
  if (stat(target.c_str(), &status) != 0) {
    if (errno != ENOENT) throw CannotWrite(out, std::strerror(errno));
    return target;
  }
  if (S_ISDIR(status.st_mode)) throw CannotWrite(out, "it is a directory");
  if (!S_ISREG(status.st_mode)) throw CannotWrite(out, "it is not a regular file");
  // The replacement is a rename, which the directory's permission allows; a file the caller may
  // not write is refused all the same.
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    throw CannotWrite(out, std::strerror(errno));
  }
  existing = status;
  return target;
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes a new file beside the destination and renames it into place, so that OUT is either
// as it was or the whole stream. The temporary name is random and made exclusively: nothing
// that is already there, a link or someone's file, is written or removed.
void WriteStream(const std::string& out, const std::vector<std::uint8_t>& bytes) {
  std::optional<struct stat> existing;
  const std::string target = Destination(out, existing);
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
  std::string temporary = folder + "/.form-compiler-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) throw CannotWrite(out, std::strerror(errno));

  const auto fail = [&](int error) {
    unlink(temporary.c_str());
    return CannotWrite(out, std::strerror(error));
  };
  // A replaced file keeps its permissions (and its owner, where the caller may give it); a new
  // one gets those of any new file.
  mode_t mode = 0;
  if (existing) {
    mode = existing->st_mode & 0777;
    if (fchown(fd, existing->st_uid, existing->st_gid) != 0) {
      [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), existing->st_gid);
    }
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd, mode) != 0 || !WriteAll(fd, bytes)) {
    const int error = errno;
    close(fd);
    throw fail(error);
  }
  if (close(fd) != 0) throw fail(errno);
  if (rename(temporary.c_str(), target.c_str()) != 0) throw fail(errno);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: form-compiler SOURCE STREAM\n";
    return 2;
  }
  const std::string in = argv[1];
  const std::string out = argv[2];
  try {
    const std::string text = ReadSource(in);
    std::vector<std::uint8_t> stream;
    try {
      stream = form::EncodeFormStream(form::ParseFormText(text));
    } catch (const form::TextError& error) {
      throw Failure{base::EscapeControls(in) + ":" + std::to_string(error.line()) + ": " +
                    base::EscapeControls(error.message())};
    } catch (const std::invalid_argument& error) {
      throw Failure{base::EscapeControls(in) + ": " + base::EscapeControls(error.what()) + "."};
    }
    WriteStream(out, stream);
  } catch (const Failure& failure) {
    std::cerr << failure.sentence << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "form-compiler: out of memory.\n";
    return 1;
  }
  return 0;
}
