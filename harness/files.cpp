/*
 * Makes a scratch folder, unlocking its subfolders before removal, and reads and writes whole
 * files as raw bytes.
 */
#include "harness/files.hpp"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace harness {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view prefix, fs::perms mode) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + ".XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  dir_ = pattern;
  // mkdtemp creates the folder with mode 0700, so any other mode has to be set afterwards.
  fs::permissions(dir_, mode);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  Clear();
  fs::remove_all(dir_, ignored);
}

std::set<std::string> ScratchFolder::Names() const {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
  return names;
}

void ScratchFolder::Clear() const {
  std::error_code ignored;
  // The walk enters a folder only after this body has run, so the access added here comes in time.
  for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored)) {
    // is_directory follows links; without the second test a link's target would have its
    // permissions changed.
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  for (const auto& entry : fs::directory_iterator(dir_, ignored)) fs::remove_all(entry, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces earlier content; the temporary stream closes the file before the return.
void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace harness
