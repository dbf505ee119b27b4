/*
 * Builds the text for the status line and the command to copy, from plain values and without any
 * state.
 */
#include "explorer/status_text.hpp"

#include <cstdio>

#include "render/command_line.hpp"
#include "render/option_values.hpp"

namespace explorer {

std::string Grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Works from the right, so that earlier insertions do not shift the places still to come:
  // 1234567 becomes 1234,567, then 1,234,567. Three digits or fewer stay as they are.
  for (std::size_t at = digits.size(); at > 3;) {
    at -= 3;
    digits.insert(at, ",");
  }
  return digits;
}

std::string StatusText(const StatusFacts& f) {
  using render::NumberText;
  std::string text = f.entry + "   view " + NumberText(f.view.x_min) + "," +
                     NumberText(f.view.y_min) + "," + NumberText(f.view.x_max) + "," +
                     NumberText(f.view.y_max) + "   " + Grouped(f.points) + " of " +
                     Grouped(f.budget) + " points";
  // Before any time has passed there is no pace to divide out, so it is left out of the text.
  if (f.seconds > 0) {
    char rate[64];
    std::snprintf(rate, sizeof rate, "   %.1f M points/s",
                  static_cast<double>(f.points) / f.seconds / 1e6);
    text += rate;
  }
  return text + "   " + f.state;
}

std::string CopiedCommand(const std::string& command_line, const std::string& entry) {
  // Right after the program's name, where it cannot fall into the comment at the end.
  const std::string program = "fern-render";
  // Only letters, digits, "_" and "-" may go into the file name; an entry called "my fern", or an
  // empty name, gives picture.png.
  const bool plain = !entry.empty() && entry.find_first_not_of(
                                           "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                           "0123456789_-") == std::string::npos;
  const std::string output =
      " --output " + render::ShellWord((plain ? entry : "picture") + std::string(".png"));
  // A line that does not begin with the program's name has no known place for the option and is
  // returned unchanged.
  if (!command_line.starts_with(program)) return command_line;
  return program + output + command_line.substr(program.size());
}

}  // namespace explorer
