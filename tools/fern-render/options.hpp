#pragma once
// The command line of fern-render, read without side effects: argv (without the program name) in,
// either what to render, a request for help or the version, or one sentence saying what is wrong.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace fern_render {

inline constexpr std::uint64_t kMaxPoints = 10'000'000'000;
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

struct RenderOptions {
  std::optional<std::uint32_t> seed;  // none: the millisecond tick count
  std::int32_t width = 624;
  std::int32_t height = 592;
  std::uint64_t points = 400'000;
  std::string output;  // "-": standard output
  friend bool operator==(const RenderOptions&, const RenderOptions&) = default;
};

struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
  std::string message;  // one sentence, ending in a full stop
};

using ParseResult = std::variant<RenderOptions, ShowHelp, ShowVersion, UsageError>;

// Options are read in order; the first error, --help or --version decides the result. A value
// follows its option as the next argument or after "="; "--" ends the options.
ParseResult ParseOptions(std::span<const std::string_view> args);

// The usage text printed by --help.
std::string_view HelpText();

}  // namespace fern_render
