#pragma once
// What the kernel says of a running process: its resident memory and the processor time it has
// used, read from /proc. Both are nullopt once the process is gone.

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace fern_stress {

// Resident memory in bytes (VmRSS).
std::optional<std::uint64_t> ResidentBytes(pid_t pid);
// User plus system time in seconds.
std::optional<double> ProcessorSeconds(pid_t pid);
// The one-letter scheduler state: R running, S sleeping, Z zombie, ...
std::optional<char> State(pid_t pid);

}  // namespace fern_stress
