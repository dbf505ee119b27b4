/*
 * Loads the whole text of a definition into memory, from a path or from standard input, and turns
 * each failure it detects into an exception whose message holds the printable form of the name.
 */
#include "ifs/definition_file_reader.hpp"

#include <unistd.h>

#include <cstring>

#include "base/bounded_file.hpp"
#include "base/shown_text.hpp"
#include "base/standard_streams.hpp"
#include "ifs/error.hpp"
#include "ifs/limits.hpp"

namespace ifs {

std::string_view DefinitionFileName(std::string_view path) {
  return path == "-" ? "standard input" : path;
}

std::string ReadDefinitionFile(const std::string& path) {
  const std::string shown = base::Printable(DefinitionFileName(path));
  // A path other than "-" can lead to the same descriptor, as /dev/stdin does, so both spellings
  // must pass the closed check before anything is read.
  const bool standard_input = path == "-" || base::NamesStandardDescriptor(path, STDIN_FILENO);
  // In its place the program holds /dev/null, which would read as an empty file.
  if (standard_input && base::WasClosedAtStart(STDIN_FILENO)) {
    throw ReadError("cannot read the definition file " + shown + ": standard input is closed");
  }
  base::FileContent content = path == "-" ? base::ReadDescriptorAtMost(STDIN_FILENO, kMaxFileBytes)
                                          : base::ReadFileAtMost(path, kMaxFileBytes);
  if (content.error != 0) {
    throw ReadError("cannot read the definition file " + shown + ": " +
                    std::strerror(content.error));
  }
  if (content.too_large) {
    throw Error(shown + ": the file is larger than " + std::to_string(kMaxFileBytes) + " bytes");
  }
  // The bytes are a member of a local, which a plain return would copy.
  return std::move(content.bytes);
}

}  // namespace ifs
