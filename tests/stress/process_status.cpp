#include "process_status.hpp"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace fern_stress {

namespace {

// The fields of /proc/PID/stat after the command name, which may itself hold spaces and
// parentheses and so ends at the last ')'.
std::optional<std::istringstream> StatFields(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  const std::size_t end = line.rfind(')');
  if (end == std::string::npos) return std::nullopt;
  return std::istringstream(line.substr(end + 1));
}

}  // namespace

std::optional<std::uint64_t> ResidentBytes(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (file >> key) {
    if (key == "VmRSS:") {
      std::uint64_t kib = 0;
      if (file >> kib) return kib * 1024;
      return std::nullopt;
    }
    file.ignore(1 << 20, '\n');
  }
  return std::nullopt;
}

std::optional<double> ProcessorSeconds(pid_t pid) {
  auto fields = StatFields(pid);
  if (!fields) return std::nullopt;
  // After the name: state (field 3), then fields 4 to 13, then utime (14) and stime (15).
  std::string skip;
  for (int i = 3; i <= 13; ++i) *fields >> skip;
  unsigned long long user = 0, system = 0;
  if (!(*fields >> user >> system)) return std::nullopt;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::optional<char> State(pid_t pid) {
  auto fields = StatFields(pid);
  char state = 0;
  if (!fields || !(*fields >> state)) return std::nullopt;
  return state;
}

}  // namespace fern_stress
