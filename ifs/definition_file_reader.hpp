#pragma once
// Reading a definition file from disk, bounded by kMaxFileBytes, before it is parsed.

#include <filesystem>
#include <string>

namespace ifs {

// The whole content of the file at `path`. Throws ReadError when it cannot be read (missing, a
// directory, no permission, an I/O error) and Error when it is larger than kMaxFileBytes.
std::string ReadDefinitionFile(const std::filesystem::path& path);

}  // namespace ifs
