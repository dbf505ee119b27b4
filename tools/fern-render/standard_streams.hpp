#pragma once
// The standard streams at the program's edge: closed descriptors made harmless, and text written
// to them with every failure seen.

#include <cstdio>
#include <string>
#include <string_view>

namespace fern_render {

// Opens /dev/null on each of descriptors 0 to 2 that is closed, so that no file opened later
// takes its place. Returns whether standard output was closed. Ends the program with status 1 if
// /dev/null cannot be opened.
bool OpenNullOnClosedStandardDescriptors();

// Writes `text` to `stream` and flushes it. Returns "" or why that failed (strerror's text).
std::string Print(std::FILE* stream, std::string_view text);

}  // namespace fern_render
