#pragma once
// The status line: what is drawn and how far the drawing has come, and the fern-render command
// line that draws the picture on the screen again.

#include <cstdint>
#include <string>

#include "ifs/view.hpp"

namespace explorer {

struct StatusFacts {
  std::string entry;     // the entry's name, or "fern"
  ifs::Region view;      // the region shown, edge to edge
  std::uint64_t points;  // drawn so far
  std::uint64_t budget;  // of the drawing
  double seconds;        // the drawing has taken so far
  std::string state;     // "drawing", "done", "stopped", or why it failed
};

// "NAME  view XMIN,YMIN,XMAX,YMAX  N of M points  R points/s  STATE", the view in the numbers
// that --view takes.
std::string StatusText(const StatusFacts& facts);

// The command line to copy: the picture's command line with an --output to write it to.
std::string CopiedCommand(const std::string& command_line, const std::string& entry);

// A count with thousands apart: 12,345,678.
std::string Grouped(std::uint64_t n);

}  // namespace explorer
