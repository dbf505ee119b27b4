#include "tools/fern-render/options.hpp"

#include <charconv>

#include "tools/fern-render/quoted.hpp"

namespace fern_render {

namespace {

enum class Option { kSeed, kWidth, kHeight, kPoints, kOutput, kHelp, kVersion };

struct OptionName {
  std::string_view name;
  Option option;
  bool takes_value;
};

constexpr OptionName kOptions[] = {
    {"--seed", Option::kSeed, true},        {"--width", Option::kWidth, true},
    {"--height", Option::kHeight, true},    {"--points", Option::kPoints, true},
    {"--output", Option::kOutput, true},    {"--help", Option::kHelp, false},
    {"--version", Option::kVersion, false},
};

const OptionName* Find(std::string_view name) {
  for (const OptionName& o : kOptions) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

// A decimal number from `low` to `high`, digits only: no sign, no spaces, no other base.
std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t low,
                                         std::uint64_t high) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

UsageError NotANumber(std::string_view option, std::uint64_t low, std::uint64_t high,
                      std::string_view text) {
  return {std::string(option) + " must be a whole number from " + std::to_string(low) + " to " +
          std::to_string(high) + ", not " + Quoted(text) + "."};
}

}  // namespace

ParseResult ParseOptions(std::span<const std::string_view> args) {
  RenderOptions options;
  bool seen[std::size(kOptions)] = {};
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--" && !options_ended) {
      options_ended = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const bool long_option = !options_ended && arg.starts_with("--") && arg.size() > 2;
    const OptionName* option = long_option ? Find(arg.substr(0, equals)) : nullptr;
    if (option == nullptr) {
      if (!options_ended && arg.starts_with("-") && arg != "-") {
        return UsageError{"unrecognised option " + Quoted(arg.substr(0, equals)) + "."};
      }
      return UsageError{"unexpected argument " + Quoted(arg) +
                        "; the file to write goes after "
                        "--output."};
    }
    const std::string name(option->name);
    bool& was_seen = seen[option - kOptions];
    if (was_seen) return UsageError{name + " is given more than once."};
    was_seen = true;

    if (!option->takes_value) {
      if (equals != std::string_view::npos) return UsageError{name + " takes no value."};
      if (option->option == Option::kHelp) return ShowHelp{};
      return ShowVersion{};
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
      // An option name in the value's place means the value was forgotten; a file whose name
      // starts with "--" can still be given as --output=--name or ./--name.
      value = args[++i];
    } else {
      return UsageError{name + " needs a value."};
    }

    switch (option->option) {
      case Option::kSeed: {
        const auto n = WholeNumber(value, 0, UINT32_MAX);
        if (!n) return NotANumber(name, 0, UINT32_MAX, value);
        options.seed = static_cast<std::uint32_t>(*n);
        break;
      }
      case Option::kWidth:
      case Option::kHeight: {
        const auto n = WholeNumber(value, 1, kMaxPixels);
        if (!n) return NotANumber(name, 1, kMaxPixels, value);
        (option->option == Option::kWidth ? options.width : options.height) =
            static_cast<std::int32_t>(*n);
        break;
      }
      case Option::kPoints: {
        const auto n = WholeNumber(value, 0, kMaxPoints);
        if (!n) return NotANumber(name, 0, kMaxPoints, value);
        options.points = *n;
        break;
      }
      case Option::kOutput:
        if (value.empty()) return UsageError{"--output needs a file name."};
        options.output = value;
        break;
      case Option::kHelp:
      case Option::kVersion:
        break;
    }
  }
  if (options.output.empty()) return UsageError{"--output FILE is required."};
  const std::uint64_t pixels =
      static_cast<std::uint64_t>(options.width) * static_cast<std::uint64_t>(options.height);
  if (pixels > kMaxPixels) {
    return UsageError{"a picture of " + std::to_string(options.width) + " x " +
                      std::to_string(options.height) + " pixels is over the limit of " +
                      std::to_string(kMaxPixels) + " pixels."};
  }
  return options;
}

std::string_view HelpText() {
  return R"(Usage: fern-render [OPTION]... --output FILE
Draw the fern as one press of the button draws it, and write the picture to FILE as a PNG.

  --seed N       seed of the random source, 0 to 4294967295
                 (default: the system's millisecond tick count)
  --width W      width of the picture in pixels (default 624)
  --height H     height of the picture in pixels (default 592)
  --points N     number of points to plot, 0 to 10000000000 (default 400000)
  --output FILE  the PNG file to write; it is replaced only once complete;
                 - writes it to standard output
  --help         display this help and exit
  --version      output version information and exit

Width times height may be at most 268435456 pixels. The seed used is printed on
standard output (on standard error when the picture goes there) and stored in the
picture with its size and number of points, so that the same picture can be made
again. A symbolic link at FILE is written through to its target.

Exit status: 0 if the picture was written, 1 if FILE could not be written,
2 if the command line is wrong.
)";
}

}  // namespace fern_render
