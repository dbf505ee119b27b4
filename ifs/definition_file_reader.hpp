#pragma once
// Reading a definition file from disk, or from standard input, bounded by kMaxFileBytes, before
// it is parsed.

#include <string>
#include <string_view>

namespace ifs {

// The whole content of the file at `path`; "-" reads standard input. Throws ReadError when it
// cannot be read (missing, a directory, no permission, an I/O error, standard input closed) and
// Error when it is larger than kMaxFileBytes.
std::string ReadDefinitionFile(const std::string& path);

// How messages name the file at `path`: "standard input" for "-", else the path itself.
std::string_view DefinitionFileName(std::string_view path);

}  // namespace ifs
