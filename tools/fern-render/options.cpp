/*
 * Turns the command line into a single result: options to render with, a request for a listing,
 * the help or the version, or the first usage error met. Each argument is looked up in a table,
 * whose reader checks the text of one value and stores it in the options. Rules that span several
 * options wait until the whole line has been read, so the order of the arguments does not affect
 * them. A record of which table rows were used goes alongside the options, because a stored value
 * alone cannot tell a given option from a default.
 */
#include "tools/fern-render/options.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "base/shown_text.hpp"
#include "ifs/limits.hpp"

namespace fern_render {

namespace {

// A reader takes the option's value into the options, or says what is wrong with it.
using Reader = std::optional<UsageError> (*)(const std::string& name, std::string_view value,
                                             RenderOptions& options);

// A kFlag option still runs its reader, while kHelp and kVersion end the parse before any reader
// is called; that is why only their rows may hold a null one.
enum class Kind { kValue, kFlag, kHelp, kVersion };

struct OptionSpec {
  std::string_view name;
  Kind kind;
  Reader read;  // for kValue and kFlag (with an empty value)
};

UsageError Expected(const std::string& name, std::string_view what, std::string_view value) {
  return {name + " must be " + std::string(what) + ", not " + base::Quoted(value) + "."};
}

// A decimal number from `low` to `high`, digits only: no sign, no spaces, no other base.
std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t low,
                                         std::uint64_t high) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The conversion must use up the whole text: "12x" yields 12 but stops before the x and is
  // refused. A number too large for 64 bits comes back as an error, not as a wrapped value.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// A finite decimal number: digits with an optional sign, point and exponent; no hexadecimal,
// infinity or NaN.
std::optional<double> DecimalNumber(std::string_view text) {
  // One sign at most: a plus is dropped (the conversion takes only a minus), and one before a
  // minus is no number.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  // std::from_chars would also accept "inf" and "nan", so only these characters are let through;
  // whether they stand in a sensible order is left to the conversion. A lone "+" has become empty
  // by now and is refused here too.
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "1e999" fails as out of range, and "1-2" because the conversion stops at the second sign.
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Keeps empty parts: "1,,2" gives three and an empty text gives one. Callers can therefore count
// the fields, and the number readers refuse the blank ones.
std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    // After the last comma the length is npos minus start, which substr cuts down to what is left
    // of the text.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

// Takes exactly three parts, each of digits only, so "0,255,150" passes while "0, 255, 150" fails
// on its spaces.
std::optional<ifs::Rgb> Color(std::string_view text) {
  const std::vector<std::string_view> parts = Split(text);
  if (parts.size() != 3) return std::nullopt;
  std::uint8_t channels[3];
  for (int i = 0; i < 3; ++i) {
    const auto n = WholeNumber(parts[i], 0, 255);
    if (!n) return std::nullopt;
    channels[i] = static_cast<std::uint8_t>(*n);
  }
  return ifs::Rgb{channels[0], channels[1], channels[2]};
}

std::optional<UsageError> ReadSeed(const std::string& name, std::string_view value,
                                   RenderOptions& options) {
  // The upper bound is what makes the narrowing below lossless.
  const auto n = WholeNumber(value, 0, UINT32_MAX);
  if (!n) return Expected(name, "a whole number from 0 to 4294967295", value);
  options.seed = static_cast<std::uint32_t>(*n);
  return std::nullopt;
}

// One reader serves both sides. The member is a template argument, so each instance is a plain
// function that fits the table's Reader pointer. A single side may be as large as the limit for
// the whole picture; the product can only be judged once both sides are known, in OverTheLimits.
template <std::int32_t RenderOptions::*kSide>
std::optional<UsageError> ReadSide(const std::string& name, std::string_view value,
                                   RenderOptions& options) {
  const auto n = WholeNumber(value, 1, kMaxPixels);
  if (!n) return Expected(name, "a whole number from 1 to " + std::to_string(kMaxPixels), value);
  options.*kSide = static_cast<std::int32_t>(*n);
  return std::nullopt;
}

std::optional<UsageError> ReadPoints(const std::string& name, std::string_view value,
                                     RenderOptions& options) {
  // Zero is a valid count, unlike for the sides, chains and threads.
  const auto n = WholeNumber(value, 0, kMaxPoints);
  if (!n) return Expected(name, "a whole number from 0 to " + std::to_string(kMaxPoints), value);
  options.points = *n;
  return std::nullopt;
}

// A whole number from kLow to kHigh into a 32-bit member, or an optional one.
template <auto kMember, std::uint32_t kLow, std::uint32_t kHigh>
std::optional<UsageError> ReadCount(const std::string& name, std::string_view value,
                                    RenderOptions& options) {
  const auto n = WholeNumber(value, kLow, kHigh);
  if (!n) {
    return Expected(name,
                    "a whole number from " + std::to_string(kLow) + " to " + std::to_string(kHigh),
                    value);
  }
  options.*kMember = static_cast<std::uint32_t>(*n);
  return std::nullopt;
}

// Into a std::string or std::optional<std::string> member.
template <auto kPath>
std::optional<UsageError> ReadFileName(const std::string& name, std::string_view value,
                                       RenderOptions& options) {
  // An empty value arrives through "--output=" or an empty argument after the name. It has to stop
  // here, because ParseOptions later takes an empty output to mean that the option was not given.
  if (value.empty()) return UsageError{name + " needs a file name."};
  options.*kPath = value;
  return std::nullopt;
}

std::optional<UsageError> ReadName(const std::string& name, std::string_view value,
                                   RenderOptions& options) {
  if (value.empty()) return UsageError{name + " needs the name of an entry."};
  options.name = value;
  return std::nullopt;
}

std::optional<UsageError> ReadView(const std::string& name, std::string_view value,
                                   RenderOptions& options) {
  const std::vector<std::string_view> parts = Split(value);
  double n[4] = {};
  bool valid = parts.size() == 4;
  // The count is tested before any part is touched, and the loop ends at the first part that is
  // not a number, so the parts are never read past their end.
  for (std::size_t i = 0; valid && i < 4; ++i) {
    const auto number = DecimalNumber(parts[i]);
    valid = number.has_value();
    if (valid) n[i] = *number;
  }
  // The values stand as XMIN, YMIN, XMAX, YMAX, hence the comparison of 0 with 2 and 1 with 3.
  // Both are strict, so a region without width or height is refused: "0,0,0,5" fails on its X
  // range.
  if (!valid || !(n[0] < n[2] && n[1] < n[3])) {
    return Expected(name, "XMIN,YMIN,XMAX,YMAX: four numbers with XMIN < XMAX and YMIN < YMAX",
                    value);
  }
  options.view = ifs::Region{n[0], n[1], n[2], n[3]};
  return std::nullopt;
}

std::optional<UsageError> ReadStyle(const std::string& name, std::string_view value,
                                    RenderOptions& options) {
  if (value == "points") {
    options.style = Style::kPoints;
  } else if (value == "density") {
    options.style = Style::kDensity;
  } else {
    return Expected(name, "points or density", value);
  }
  return std::nullopt;
}

std::optional<UsageError> ReadColor(const std::string& name, std::string_view value,
                                    RenderOptions& options) {
  const auto color = Color(value);
  if (!color) return Expected(name, "R,G,B: three whole numbers from 0 to 255", value);
  options.color = *color;
  return std::nullopt;
}

std::optional<UsageError> ReadBackground(const std::string& name, std::string_view value,
                                         RenderOptions& options) {
  // Leaves the background colour as it was. Since an option may be given only once, a command line
  // cannot ask for both a colour and transparency.
  if (value == "transparent") {
    options.transparent = true;
    return std::nullopt;
  }
  const auto color = Color(value);
  if (!color) {
    return Expected(name, "R,G,B: three whole numbers from 0 to 255, or transparent", value);
  }
  options.background = *color;
  return std::nullopt;
}

std::optional<UsageError> ReadGamma(const std::string& name, std::string_view value,
                                    RenderOptions& options) {
  const auto gamma = DecimalNumber(value);
  if (!gamma || !(*gamma >= ifs::kMinGamma && *gamma <= ifs::kMaxGamma)) {
    // The range is spelled out in this sentence and in the help, so both must follow any change to
    // ifs::kMinGamma or ifs::kMaxGamma.
    return Expected(name, "a number from 0.1 to 10", value);
  }
  options.gamma = *gamma;
  return std::nullopt;
}

std::optional<UsageError> ReadDepth(const std::string& name, std::string_view value,
                                    RenderOptions& options) {
  // Compared as text, so "08" or "+8" is refused.
  if (value == "8" || value == "16") {
    options.depth = value == "8" ? 8 : 16;
    return std::nullopt;
  }
  return Expected(name, "8 or 16", value);
}

std::optional<UsageError> ReadColorByMap(const std::string&, std::string_view,
                                         RenderOptions& options) {
  options.color_by_map = true;
  return std::nullopt;
}

// Stores nothing, since ParseOptions asks the record of seen options for --list once the line is
// read. It exists because a flag's reader is called without a test for null.
std::optional<UsageError> ReadList(const std::string&, std::string_view, RenderOptions&) {
  return std::nullopt;
}

// A row's position is also its index in Seen. Rows may be reordered, but every name that the later
// checks ask for must stay in the table, and each kValue or kFlag row needs a reader.
constexpr OptionSpec kOptions[] = {
    {"--seed", Kind::kValue, ReadSeed},
    {"--width", Kind::kValue, ReadSide<&RenderOptions::width>},
    {"--height", Kind::kValue, ReadSide<&RenderOptions::height>},
    {"--points", Kind::kValue, ReadPoints},
    {"--chains", Kind::kValue, ReadCount<&RenderOptions::chains, 1, kMaxChains>},
    {"--threads", Kind::kValue, ReadCount<&RenderOptions::threads, 1, kMaxThreads>},
    {"--output", Kind::kValue, ReadFileName<&RenderOptions::output>},
    {"--ifs", Kind::kValue, ReadFileName<&RenderOptions::ifs>},
    {"--name", Kind::kValue, ReadName},
    {"--list", Kind::kFlag, ReadList},
    {"--view", Kind::kValue, ReadView},
    {"--style", Kind::kValue, ReadStyle},
    {"--color", Kind::kValue, ReadColor},
    {"--background", Kind::kValue, ReadBackground},
    {"--gamma", Kind::kValue, ReadGamma},
    {"--supersample", Kind::kValue,
     ReadCount<&RenderOptions::supersample, 1, ifs::kMaxSupersample>},
    {"--color-by-map", Kind::kFlag, ReadColorByMap},
    {"--depth", Kind::kValue, ReadDepth},
    {"--help", Kind::kHelp, nullptr},
    {"--version", Kind::kVersion, nullptr},
};

// Matches whole names only, so an abbreviation such as "--wid" is unknown and gives null.
const OptionSpec* Find(std::string_view name) {
  for (const OptionSpec& o : kOptions) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

// The options seen on the command line, by name.
class Seen {
 public:
  // The pointer must point into kOptions itself, not to a copy of a row, because its distance from
  // the start of the table is the index.
  bool& operator[](const OptionSpec* option) { return seen_[option - kOptions]; }
  // The name must be one from the table, as the result of Find is used without a test for null.
  bool operator()(std::string_view name) const { return seen_[Find(name) - kOptions]; }
  // The first option seen that is not one of `allowed`.
  const OptionSpec* Other(std::initializer_list<std::string_view> allowed) const {
    // Goes by the order of the table, not of the command line: if both --depth and --seed were
    // given, --seed is the one returned, whichever came first.
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
      if (seen_[i] && std::find(allowed.begin(), allowed.end(), kOptions[i].name) == allowed.end())
        return &kOptions[i];
    }
    return nullptr;
  }

 private:
  bool seen_[std::size(kOptions)] = {};
};

// The options that only make sense together with others.
std::optional<UsageError> Contradiction(const RenderOptions& options, const Seen& seen) {
  if (!options.ifs) {
    for (const char* name : {"--name", "--view"}) {
      if (seen(name)) return UsageError{std::string(name) + " needs --ifs FILE."};
    }
  }
  // What counts is that the option was given, not its value: "--supersample 1" is refused for
  // points even though 1 is the default.
  if (options.style != Style::kDensity) {
    for (const char* name : {"--gamma", "--supersample", "--color-by-map"}) {
      if (seen(name)) return UsageError{std::string(name) + " is only for --style density."};
    }
  }
  // With color_by_map set, this is reached only for the density style, as the loop above has
  // turned away the rest.
  if (options.color_by_map && seen("--color")) {
    return UsageError{"--color-by-map and --color do not go together."};
  }
  return std::nullopt;
}

std::optional<UsageError> OverTheLimits(const RenderOptions& options) {
  const std::string size = std::to_string(options.width) + " x " + std::to_string(options.height);
  // Widened before multiplying, since two sides of 65536 already make 4294967296, one more than 32
  // bits can hold.
  const std::uint64_t pixels =
      static_cast<std::uint64_t>(options.width) * static_cast<std::uint64_t>(options.height);
  if (pixels > kMaxPixels) {
    return UsageError{"a picture of " + size + " pixels is over the limit of " +
                      std::to_string(kMaxPixels) + " pixels."};
  }
  const std::uint64_t k = options.supersample;
  // The test above has bounded the pixels and ReadCount the factor, so the product stays well
  // within 64 bits. A picture of 20000 x 10000 has 200000000 pixels and passes with K = 1; K = 2
  // makes 800000000 samples, over the 268435456 that the help states.
  if (pixels * k * k > ifs::kMaxSamples) {
    return UsageError{"a picture of " + size + " pixels of " + std::to_string(k) + " x " +
                      std::to_string(k) + " samples is over the limit of " +
                      std::to_string(ifs::kMaxSamples) + " samples."};
  }
  if (options.color_by_map && pixels > ifs::kMaxColorPixels) {
    return UsageError{"a picture coloured by map is limited to " +
                      std::to_string(ifs::kMaxColorPixels) + " pixels, not " + size + "."};
  }
  return std::nullopt;
}

}  // namespace

// Reads from left to right and returns at the first error or at a request for help or the version,
// so "--help --bogus" shows the help while "--bogus --help" reports the unknown option.
ParseResult ParseOptions(std::span<const std::string_view> args) {
  RenderOptions options;
  Seen seen;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Only the first "--" ends the options. No plain arguments are accepted, so whatever follows
    // it, a second "--" included, is reported as unexpected.
    if (arg == "--" && !options_ended) {
      options_ended = true;
      continue;
    }
    // Only the first equals sign separates name and value: "--output=a=b" names the file "a=b".
    // Without one this is npos, and substr(0, npos) below is the whole argument.
    const std::size_t equals = arg.find('=');
    const bool long_option = !options_ended && arg.starts_with("--") && arg.size() > 2;
    const OptionSpec* option = long_option ? Find(arg.substr(0, equals)) : nullptr;
    if (option == nullptr) {
      // A lone "-" counts as a stray argument, not as an option; "-x" is an unrecognised option,
      // as there are no short ones.
      if (!options_ended && arg.starts_with("-") && arg != "-") {
        return UsageError{"unrecognised option " + base::Quoted(arg.substr(0, equals)) + "."};
      }
      return UsageError{"unexpected argument " + base::Quoted(arg) +
                        "; the file to write goes after "
                        "--output."};
    }
    const std::string name(option->name);
    // Refused rather than letting the last one win.
    if (seen[option]) return UsageError{name + " is given more than once."};
    seen[option] = true;

    // Stays empty for a flag. Otherwise it follows the equals sign or is the next argument, which
    // may start with a single dash: "--view -3,0,3,10" and "--output -" both work.
    std::string_view value;
    if (option->kind != Kind::kValue) {
      // Comes before the kinds are told apart, so "--help=x" is an error and shows no help.
      if (equals != std::string_view::npos) return UsageError{name + " takes no value."};
      if (option->kind == Kind::kHelp) return ShowHelp{};
      if (option->kind == Kind::kVersion) return ShowVersion{};
    } else if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
      // An option name in the value's place means the value was forgotten; a file whose name
      // starts with "--" can still be given as --output=--name or ./--name.
      value = args[++i];
    } else {
      return UsageError{name + " needs a value."};
    }
    if (auto error = option->read(name, value, options)) return *error;
  }

  // Handled before the output is required, since a listing writes no picture. The values of all
  // options have been read by now, so a malformed --seed is reported ahead of its clash with
  // --list.
  if (seen("--list")) {
    if (!options.ifs) return UsageError{"--list needs --ifs FILE."};
    if (const OptionSpec* other = seen.Other({"--list", "--ifs"})) {
      return UsageError{"--list and " + std::string(other->name) + " do not go together."};
    }
    return ListEntries{*options.ifs};
  }
  if (auto error = Contradiction(options, seen)) return *error;
  if (options.output.empty()) return UsageError{"--output FILE is required."};
  if (auto error = OverTheLimits(options)) return *error;
  return options;
}

// The limits and defaults are typed into the text, not taken from the constants, so a change to
// the table, a limit or a default must be repeated here. The returned view refers to a string
// literal and stays valid for the whole run.
std::string_view HelpText() {
  return R"(Usage: fern-render [OPTION]... --output FILE
       fern-render --ifs FILE --list
Draw the fern as one press of the button draws it, or an entry of an IFS definition
file, and write the picture to FILE as a PNG.

  --seed N          seed of the random source, 0 to 4294967295
                    (default: the system's millisecond tick count)
  --width W         width of the picture in pixels (default 624)
  --height H        height of the picture in pixels (default 592)
  --points N        number of points to plot, 0 to 10000000000 (default 400000)
  --chains K        independent chains sharing the points, 1 to 65536
                    (default 1); chain i has the seed N + i
  --threads T       threads drawing the chains, 1 to 1024 (default: the
                    processors available); the picture is the same for any T
  --output FILE     the PNG file to write; it is replaced only once complete;
                    - writes it to standard output
  --ifs FILE        draw an entry of this IFS definition file instead of the fern
  --name NAME       the entry to draw, in any case (needed when FILE has several)
  --list            list the entries of --ifs FILE: name, maps, 2D or 3D
  --view XMIN,YMIN,XMAX,YMAX
                    the region to show, in IFS units (default: fitted to the
                    attractor, with a margin of 2 % on each side)
  --style STYLE     points (default): each visited pixel in the colour;
                    density: each pixel shaded by the log of its hits
  --color R,G,B     the colour of the points (default 0,255,150)
  --background R,G,B|transparent
                    the background (default 0,0,0); transparent writes RGBA
                    with the brightness as alpha
  --gamma G         density only: brightness to the power 1/G, 0.1 to 10
                    (default 2.2)
  --supersample K   density only: K x K samples a pixel, 1 to 8 (default 1)
  --color-by-map    density only: each map in a colour of its own
  --depth 8|16      bits a channel (default 8)
  --help            display this help and exit
  --version         output version information and exit

Width times height may be at most 268435456 pixels, and times K x K at most as
many samples. The seed used is printed on standard output (on standard error when
the picture goes there) and stored in the picture with every option that shapes
it, and the entry's text with it, so that the same picture can be made again. A
symbolic link at FILE is written through to its target.

Exit status: 0 if the picture was written, 1 if FILE or the definition file could
not be read or written, 2 if the command line or the definition file is wrong.
)";
}

}  // namespace fern_render
