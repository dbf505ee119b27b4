/*
 * Writes the fern-render command that repeats a given rendering, ready to paste into a shell.
 * CommandLine puts down seed, size and point count in every case and adds other options where they
 * differ from the usual value or apply to the chosen mode. Text from outside passes through
 * ShellWord, so spaces and quotes in it stay part of one argument.
 */
#include "tools/fern-render/command_line.hpp"

#include <charconv>

namespace fern_render {

namespace {

// The shortest decimal form that reads back as the same double.
std::string Number(double value) {
  // The longest shortest-form double takes 24 characters, so the buffer suffices.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return {text, result.ptr};
}

std::string Color(const ifs::Rgb& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// An option with a value from outside; a value that looks like an option is joined to it by "=",
// where it cannot be taken for one.
std::string OptionWithText(std::string_view option, std::string_view value) {
  const char* joint = value.starts_with("--") ? "=" : " ";
  return " " + std::string(option) + joint + ShellWord(value);
}

}  // namespace

std::string ShellWord(std::string_view text) {
  constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=,.:/@%";
  // Empty text must take the quoting path: it becomes '' and remains an argument, where a bare
  // nothing would vanish.
  if (!text.empty() && text.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(text);
  }
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added,
      // and the quote reopened: it's becomes 'it'\''s'.
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

std::string CommandLine(const RenderOptions& options, std::uint32_t seed,
                        std::string_view entry_name) {
  const RenderOptions defaults;
  std::string line = "fern-render --seed " + std::to_string(seed) + " --width " +
                     std::to_string(options.width) + " --height " + std::to_string(options.height) +
                     " --points " + std::to_string(options.points);
  if (options.chains != 1) line += " --chains " + std::to_string(options.chains);
  // The entry name and the view are written only along with an IFS; without one they are left out
  // even if set.
  if (options.ifs) {
    line += OptionWithText("--ifs", *options.ifs) + OptionWithText("--name", entry_name);
    if (options.view) {
      const ifs::Region& v = *options.view;
      line += " --view " + Number(v.x_min) + "," + Number(v.y_min) + "," + Number(v.x_max) + "," +
              Number(v.y_max);
    }
  }
  if (options.style == Style::kDensity) line += " --style density";
  if (options.color != defaults.color) line += " --color " + Color(options.color);
  if (options.transparent) {
    line += " --background transparent";
  } else if (options.background != defaults.background) {
    line += " --background " + Color(options.background);
  }
  if (options.style == Style::kDensity) {
    if (options.gamma != defaults.gamma) line += " --gamma " + Number(options.gamma);
    if (options.supersample != 1) line += " --supersample " + std::to_string(options.supersample);
    if (options.color_by_map) line += " --color-by-map";
  }
  if (options.depth != 8) line += " --depth " + std::to_string(options.depth);
  return line;
}

}  // namespace fern_render
