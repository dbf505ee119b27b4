#pragma once
// The command line of fern-render, read without side effects: argv (without the program name) in,
// either what to render, a list of a definition file's entries, a request for help or the
// version, or one sentence saying what is wrong.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "ifs/rgb.hpp"
#include "ifs/view.hpp"

namespace fern_render {

inline constexpr std::uint64_t kMaxPoints = 10'000'000'000;
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;
inline constexpr std::uint32_t kMaxChains = 65536;
inline constexpr std::uint32_t kMaxThreads = 1024;

enum class Style { kPoints, kDensity };

struct RenderOptions {
  std::optional<std::uint32_t> seed;  // none: the millisecond tick count
  std::int32_t width = 624;
  std::int32_t height = 592;
  std::uint64_t points = 400'000;
  std::uint32_t chains = 1;              // independent chains sharing the points
  std::optional<std::uint32_t> threads;  // none: the processors available
  std::string output;                    // "-": standard output
  std::optional<std::string> ifs;        // a definition file; none: the program's own fern
  std::optional<std::string> name;       // the entry of that file; none: its only one
  std::optional<ifs::Region> view;       // none: fitted to the attractor
  Style style = Style::kPoints;
  ifs::Rgb color{0, 255, 150};
  ifs::Rgb background{0, 0, 0};
  bool transparent = false;  // RGBA, alpha the brightness, instead of a background
  double gamma = 2.2;
  std::uint32_t supersample = 1;
  bool color_by_map = false;
  int depth = 8;
  friend bool operator==(const RenderOptions&, const RenderOptions&) = default;
};

struct ListEntries {
  std::string ifs;  // the definition file
  friend bool operator==(const ListEntries&, const ListEntries&) = default;
};
struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
  std::string message;  // one sentence, ending in a full stop
};

using ParseResult = std::variant<RenderOptions, ListEntries, ShowHelp, ShowVersion, UsageError>;

// Options are read in order; the first error, --help or --version decides the result. A value
// follows its option as the next argument or after "="; "--" ends the options. Options that do
// not go together (a drawing option with --list, a density option with points) are an error.
ParseResult ParseOptions(std::span<const std::string_view> args);

// The usage text printed by --help.
std::string_view HelpText();

}  // namespace fern_render
