#pragma once
// Where the picture goes. A regular file (or a new one) is written in full or not at all: the
// bytes go to a new temporary file beside it, which replaces it only on Commit, keeping its
// permissions. A stream (standard output for "-", a pipe, a terminal) is written as the bytes
// come. A symbolic link is written through to its target.

#include <sys/stat.h>

#include <string>

namespace fern_render {

class OutputFile {
 public:
  // Opens the output. On failure fd() is -1 and error() says why in one sentence.
  explicit OutputFile(const std::string& target);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int fd() const { return fd_; }
  const std::string& error() const { return error_; }
  // How messages name the output: the quoted file name, or "standard output".
  const std::string& name() const { return name_; }
  // Whether the bytes go where standard output goes, which then has no room for anything else.
  bool is_standard_output() const { return is_standard_output_; }

  // Makes the bytes durable and puts the file in place. False (with error()) if any step fails;
  // then nothing new is left and an existing file is untouched.
  bool Commit();
  // Removes what was written, unless it went to a stream.
  void Discard();

  // One sentence: the output cannot be written, and why (`reason`, without a full stop).
  std::string CannotWrite(const std::string& reason) const;

 private:
  void Open(const std::string& target);
  void OpenReplacement(const std::string& path, const struct stat* existing);
  void OpenStream(const std::string& path);
  void Fail(const std::string& reason);

  std::string name_;
  int fd_ = -1;
  bool owns_fd_ = false;
  bool is_standard_output_ = false;
  int directory_fd_ = -1;  // the directory of the temporary file, if there is one
  std::string temporary_;  // its name there
  std::string replaced_;   // the name it takes there on Commit
  std::string error_;
};

}  // namespace fern_render
