#pragma once
// A file written in full or not at all: the bytes go to a new temporary file beside the target,
// which replaces the target only on Commit. Until then the target is untouched; Discard (or the
// destructor) removes the temporary file.

#include <cstdio>
#include <string>

namespace fern_render {

class OutputFile {
 public:
  // Opens the temporary file. On failure file() is null and error() says why in one sentence.
  explicit OutputFile(std::string target);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* file() const { return file_; }
  const std::string& error() const { return error_; }
  const std::string& temporary_path() const { return temporary_; }

  // Flushes the data to disk and renames the temporary file onto the target. False (with error())
  // if any step fails, in which case the temporary file is gone and the target untouched.
  bool Commit();
  void Discard();

 private:
  bool Fail(const std::string& what, int error_number);

  std::string target_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  std::string error_;
};

}  // namespace fern_render
