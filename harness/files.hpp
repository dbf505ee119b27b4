#pragma once
// Files for tests and benchmarks: a folder of one's own under the temporary directory, removed
// with all it holds, and whole files read and written.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace harness {

class ScratchFolder {
 public:
  // A new folder named `prefix` and six random letters, with the permissions `mode`.
  explicit ScratchFolder(std::string_view prefix,
                         std::filesystem::perms mode = std::filesystem::perms(0755));
  // Removes it and all it holds, folders that forbid it their owner included.
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // The names directly in it: what a run left behind.
  std::set<std::string> Names() const;
  // Empties it, keeping the folder itself and its permissions.
  void Clear() const;

 private:
  std::filesystem::path dir_;
};

// The whole content of the file at `path`; empty if it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);

}  // namespace harness
