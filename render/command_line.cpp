/*
 * Builds the command line by letting each row of the option table that has a writer append its own
 * text, so the table's order is the line's order.
 */
#include "render/command_line.hpp"

namespace render {

std::string ShellWord(std::string_view text) {
  constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=,.:/@%";
  // An empty text needs quotes too, or the word would vanish from the line.
  if (!text.empty() && text.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(text);
  }
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

std::string CommandLine(const RenderOptions& options, const PictureIdentity& identity) {
  std::string line = "fern-render";
  for (const OptionRow& row : OptionTable()) {
    if (row.write != nullptr) line += row.write(options, identity);
  }
  // The palette's name beside its number, where a shell reading the line skips it.
  if (options.style == Style::kDensity && options.palette && !identity.palette_name.empty()) {
    line += "  # palette ";
    line += identity.palette;
    line += ": ";
    line += identity.palette_name;
  }
  return line;
}

}  // namespace render
