#pragma once
// The command line of a render, read without side effects: the arguments (without the program
// name) in, either what to draw, a list of a definition file's entries or of the palettes, a
// request for help or the version, or one sentence saying what is wrong. fern-render and the
// explorer read the same drawing options, with the same names, meanings and defaults.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "ifs/rgb.hpp"
#include "ifs/view.hpp"
#include "render/plan.hpp"

namespace render {

inline constexpr std::uint64_t kMaxPoints = 10'000'000'000;
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;
inline constexpr std::uint32_t kMaxChains = 65536;
inline constexpr std::uint32_t kMaxThreads = 1024;

// Which front end reads the command line.
enum class Front { kRender, kExplorer };

// A 3D entry turned about the x axis, then y, then z, in degrees.
struct Rotation {
  double x, y, z;
  friend bool operator==(const Rotation&, const Rotation&) = default;
};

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
  std::optional<ifs::Region> view;       // the region shown; none: fitted, or the press's
  bool fit = false;                      // the fitted view asked for by name (the fern's too)
  Style style = Style::kPoints;
  ifs::Rgb color{0, 255, 150};
  ifs::Rgb background{0, 0, 0};
  bool transparent = false;  // RGBA, alpha the brightness, instead of a background
  double gamma = 2.2;
  double exposure = 1;
  std::uint32_t supersample = 1;
  MapColoring color_by_map = MapColoring::kNone;
  std::optional<std::string> palette;  // the text of --palette
  std::optional<Rotation> rotate;      // a 3D entry's turn
  std::optional<double> perspective;   // a 3D entry seen from (0, 0, D)
  int depth = 8;
  friend bool operator==(const RenderOptions&, const RenderOptions&) = default;
};

struct ListEntries {
  std::string ifs;  // the definition file
  friend bool operator==(const ListEntries&, const ListEntries&) = default;
};
struct ListPalettes {};
struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
  std::string message;  // one sentence, ending in a full stop
};

using ParseResult =
    std::variant<RenderOptions, ListEntries, ListPalettes, ShowHelp, ShowVersion, UsageError>;

// Options are read in order; the first error, --help or --version decides the result. A value
// follows its option as the next argument or after "="; "--" ends the options. Options that do
// not go together (a drawing option with --list, a density option with points) are an error.
// The explorer takes the drawing options alone, and a definition file and an entry's name as its
// first arguments; its picture is 1000 x 750 unless asked otherwise, and its points are the
// budget of a drawing, by default 100 a pixel.
ParseResult ParseOptions(std::span<const std::string_view> args, Front front = Front::kRender);

// The usage text printed by --help.
std::string HelpText(Front front = Front::kRender);

// What the picture's command line says besides the options: the seed used, the entry's name as
// the file has it, and the palette.
struct PictureIdentity {
  std::uint32_t seed;
  std::string_view entry_name;
  std::string_view palette;  // the palette chosen, as --palette names it again; empty: as given
  std::string_view palette_name;  // its name, which the line ends with in a comment; empty: none
};

enum class OptionKind { kValue, kFlag, kOptionalValue, kList, kListPalettes, kHelp, kVersion };
// What else an option needs to make sense.
enum class Needs { kNothing, kIfs, kDensity };

// A row of the table of options, which holds everything about an option: --help, the parsing and
// the checks of options that go together are all made from it, and so is the command line that
// draws a picture again.
struct OptionRow {
  std::string_view name;      // "--seed"
  std::string_view argument;  // "N"; empty for an option that takes none
  std::string_view help;      // its lines of --help, a line feed between them
  OptionKind kind;
  Needs needs;
  bool for_explorer;  // a drawing option, which the explorer takes too
  // Takes the value into the options, or says what is wrong with it (a flag's value is empty).
  std::optional<UsageError> (*read)(const std::string& name, std::string_view value,
                                    RenderOptions& options);
  // The option as the picture's command line writes it, where it shapes the picture (an empty
  // string where it has its default); null for an option that never shapes it.
  std::string (*write)(const RenderOptions& options, const PictureIdentity& identity);
};

// Every option, in the order the help and the picture's command line show them.
std::span<const OptionRow> OptionTable();

}  // namespace render
