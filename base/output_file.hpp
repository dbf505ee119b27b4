#pragma once
// A file written in full or not at all. A regular file (or a new one) is written into a new
// temporary file beside it, which replaces it only on Commit, after its bytes are made durable,
// keeping the old file's permissions (and its owner where the caller may set it); a signal or a
// failure meanwhile leaves the old file as it was and no temporary file. A symbolic link is written
// through to its target. A path that names the program's own standard output (or error) is
// written into through that stream, as it stands: appending where it appends. Where the rules
// allow streams, a pipe, a terminal or another character device is written straight into.

#include <string>
#include <string_view>

namespace base {

struct OutputRules {
  std::string_view temporary_prefix;  // the hidden name's start, e.g. ".fern-render-"
  bool streams = true;                // pipes, terminals and devices taken; else refused
  bool links_to_nothing = true;       // a link to a file still to be made makes it; else refused
};

class OutputFile {
 public:
  // Why an output cannot be written; with kSystem, error_number() tells the errno.
  enum class Problem {
    kNone,
    kSystem,
    kDirectory,
    kNotAFileOrStream,
    kLinkToNothing,
    kClosedStream,  // a standard stream that was closed at the start
  };

  // Opens `target` ("-" for standard output). See ok().
  OutputFile(const std::string& target, const OutputRules& rules);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  Problem problem() const { return problem_; }
  int error_number() const { return error_number_; }
  // Why the output cannot be written, for a message: "it is a directory", strerror's text.
  std::string Reason() const;
  // The standard descriptor the bytes go through (1 or 2), or -1 for a file or stream of its own.
  int standard_descriptor() const { return standard_descriptor_; }

  // Makes the bytes durable and puts the file in place: the temporary file synced, renamed onto
  // the target, the directory synced. False (with problem()) if the file could not be put in
  // place, which leaves nothing new and an existing file untouched. Marks the output complete
  // for the signal handlers.
  bool Commit();
  // Removes what was written, unless it went to a stream.
  void Discard();

 private:
  void Open(const std::string& target);
  void OpenReplacement(const std::string& path, bool exists);
  void OpenStream(const std::string& path);
  void Fail(Problem problem, int error_number = 0);

  OutputRules rules_;
  int fd_ = -1;
  bool owns_fd_ = false;
  int standard_descriptor_ = -1;
  int directory_fd_ = -1;  // the directory of the temporary file, if there is one
  std::string temporary_;  // its name there
  std::string replaced_;   // the name it takes there on Commit
  Problem problem_ = Problem::kNone;
  int error_number_ = 0;
};

}  // namespace base
