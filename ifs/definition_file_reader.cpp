#include "ifs/definition_file_reader.hpp"

#include <cstring>

#include "base/bounded_file.hpp"
#include "base/shown_text.hpp"
#include "ifs/error.hpp"
#include "ifs/limits.hpp"

namespace ifs {

std::string ReadDefinitionFile(const std::filesystem::path& path) {
  base::FileContent content = base::ReadFileAtMost(path.string(), kMaxFileBytes);
  if (content.error != 0) {
    throw ReadError("cannot read the definition file " + base::Printable(path.string()) + ": " +
                    std::strerror(content.error));
  }
  if (content.too_large) {
    throw Error(base::Printable(path.string()) + ": the file is larger than " +
                std::to_string(kMaxFileBytes) + " bytes");
  }
  return std::move(content.bytes);
}

}  // namespace ifs
