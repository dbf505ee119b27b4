#pragma once
// The standard streams at a program's edge: closed descriptors made harmless but remembered, and
// text written to them with every failure seen.

#include <cstdio>
#include <string>
#include <string_view>

namespace base {

// Opens /dev/null on each of descriptors 0 to 2 that is closed, so that no file opened later
// takes its place, and remembers which were. Ends the program with status 1, after a sentence
// that begins with `program`, if /dev/null cannot be opened.
void OpenNullOnClosedStandardDescriptors(const char* program);

// Whether descriptor 0, 1 or 2 was closed when the program started (see above).
bool WasClosedAtStart(int fd);

// Whether `path` names standard descriptor `fd` by one of the system's own names for it
// (/dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N).
bool NamesStandardDescriptor(std::string_view path, int fd);

// Writes `text` to `stream` and flushes it. Returns "" or why that failed (strerror's text); a
// stream that was closed at the start fails as "it is closed".
std::string Print(std::FILE* stream, std::string_view text);

}  // namespace base
