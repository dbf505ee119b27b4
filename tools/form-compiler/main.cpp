// form-compiler IN OUT: compiles the text source of a form description into its binary component
// stream. Faults in the text are reported as IN:LINE: message; every failure has exit status 1
// and leaves OUT as it was.

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/bounded_file.hpp"
#include "base/output_file.hpp"
#include "base/shown_text.hpp"
#include "base/signals.hpp"
#include "base/standard_streams.hpp"
#include "form/form_stream.hpp"
#include "form/form_text.hpp"

namespace {

constexpr char kProgram[] = "form-compiler";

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

// OUT is either as it was or the whole stream: a regular file is written beside itself and
// renamed into place; only the program's own standard output is written straight into, whatever
// it is, as the caller chose it.
void WriteStream(const std::string& out, const std::vector<std::uint8_t>& bytes) {
  base::OutputFile output(
      out, {.temporary_prefix = ".form-compiler-", .streams = false, .links_to_nothing = false});
  if (!output.ok()) throw CannotWrite(out, output.Reason());
  if (!WriteAll(output.fd(), bytes)) throw CannotWrite(out, std::strerror(errno));
  if (!output.Commit()) throw CannotWrite(out, output.Reason());
}

int Compile(const std::string& in, const std::string& out) {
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
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  base::OpenNullOnClosedStandardDescriptors(kProgram);
  base::HandleEndingSignals(kProgram);
  if (argc != 3) {
    std::cerr << "usage: form-compiler SOURCE STREAM\n";
    return 2;
  }
  try {
    return Compile(argv[1], argv[2]);
  } catch (const std::bad_alloc&) {
    std::cerr << "form-compiler: out of memory.\n";
  } catch (const std::exception& error) {
    std::cerr << "form-compiler: stopped by an internal error: "
              << base::EscapeControls(error.what()) << ".\n";
  }
  return 1;
}
