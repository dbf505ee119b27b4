/*
 * Turns a command line into checked options, a request for a listing, help or version, or a usage
 * error, all driven by one table of options. Read walks the arguments, lets each row's reader
 * store its value and marks the row in Seen; Validate then judges the options together, once their
 * order no longer matters. The same table gives the help its rows, and through OptionTable it
 * offers functions that write a picture's options back as command-line text. Those texts must stay
 * readable by Read, so a change to a reader usually touches its writer too.
 */
#include "render/options.hpp"

#include <algorithm>
#include <vector>

#include "base/shown_text.hpp"
#include "ifs/limits.hpp"
#include "render/command_line.hpp"
#include "render/option_values.hpp"

namespace render {

namespace {

// The readers below share a contract: they return nullopt once the value is stored, and on an
// error leave the options as they were. For --depth this builds "--depth must be 8 or 16, not"
// followed by the quoted value.
UsageError Expected(const std::string& name, std::string_view what, std::string_view value) {
  return {name + " must be " + std::string(what) + ", not " + base::Quoted(value) + "."};
}

std::optional<UsageError> ReadSeed(const std::string& name, std::string_view value,
                                   RenderOptions& options) {
  // The upper bound makes the narrowing below exact; the message spells the same number out by
  // hand.
  const auto n = WholeNumber(value, 0, UINT32_MAX);
  if (!n) return Expected(name, "a whole number from 0 to 4294967295", value);
  options.seed = static_cast<std::uint32_t>(*n);
  return std::nullopt;
}

// The member pointer is a template argument, so that width and height each get a plain function
// the table can hold.
template <std::int32_t RenderOptions::*kSide>
std::optional<UsageError> ReadSide(const std::string& name, std::string_view value,
                                   RenderOptions& options) {
  // One side alone may use up the whole picture's limit, so 1 x kMaxPixels passes; the product of
  // both sides is tested later, in OverTheLimits.
  const auto n = WholeNumber(value, 1, kMaxPixels);
  if (!n) return Expected(name, "a whole number from 1 to " + std::to_string(kMaxPixels), value);
  options.*kSide = static_cast<std::int32_t>(*n);
  return std::nullopt;
}

std::optional<UsageError> ReadPoints(const std::string& name, std::string_view value,
                                     RenderOptions& options) {
  // Zero points are allowed, and the count stays 64 bits wide because the limit does not fit in
  // 32.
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
  // Both bounds are 32-bit values, so the checked number survives the cast.
  options.*kMember = static_cast<std::uint32_t>(*n);
  return std::nullopt;
}

// Into a std::string or std::optional<std::string> member.
template <auto kPath>
std::optional<UsageError> ReadFileName(const std::string& name, std::string_view value,
                                       RenderOptions& options) {
  // An empty value comes from "--output=" or from an empty argument. Refusing it lets Validate
  // take an empty output to mean that --output was not given.
  if (value.empty()) return UsageError{name + " needs a file name."};
  // The text is copied into the member, so the options do not depend on the arguments staying
  // alive.
  options.*kPath = value;
  return std::nullopt;
}

std::optional<UsageError> ReadName(const std::string& name, std::string_view value,
                                   RenderOptions& options) {
  // Only emptiness is checked here; the name is not looked up in the definition file.
  if (value.empty()) return UsageError{name + " needs the name of an entry."};
  options.name = value;
  return std::nullopt;
}

std::optional<UsageError> ReadView(const std::string& name, std::string_view value,
                                   RenderOptions& options) {
  const std::optional<std::vector<double>> n = DecimalNumbers(value, 4);
  // The test of n comes first because the others dereference it. The comparisons are strict, so a
  // region without width or height is refused: in "0,0,0,1" XMIN equals XMAX.
  if (!n || !((*n)[0] < (*n)[2] && (*n)[1] < (*n)[3])) {
    return Expected(name, "XMIN,YMIN,XMAX,YMAX: four numbers with XMIN < XMAX and YMIN < YMAX",
                    value);
  }
  options.view = ifs::Region{(*n)[0], (*n)[1], (*n)[2], (*n)[3]};
  return std::nullopt;
}

// A flag has no value to read, but takes the same parameters as the other readers so that it fits
// the table; Read passes it an empty value.
std::optional<UsageError> ReadFit(const std::string&, std::string_view, RenderOptions& options) {
  options.fit = true;
  return std::nullopt;
}

std::optional<UsageError> ReadStyle(const std::string& name, std::string_view value,
                                    RenderOptions& options) {
  // The match is exact, so "Density" is refused. Options that need the density style are not
  // checked here, since --style may come after them.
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
  const auto color = ColorValue(value);
  if (!color) return Expected(name, "R,G,B: three whole numbers from 0 to 255", value);
  options.color = *color;
  return std::nullopt;
}

std::optional<UsageError> ReadBackground(const std::string& name, std::string_view value,
                                         RenderOptions& options) {
  if (value == "transparent") {
    // The background colour keeps its default here; the writer of --background therefore has to
    // look at this flag first.
    options.transparent = true;
    return std::nullopt;
  }
  const auto color = ColorValue(value);
  if (!color) {
    return Expected(name, "R,G,B: three whole numbers from 0 to 255, or transparent", value);
  }
  options.background = *color;
  return std::nullopt;
}

std::optional<UsageError> ReadGamma(const std::string& name, std::string_view value,
                                    RenderOptions& options) {
  const auto gamma = DecimalNumber(value);
  // Both ends are allowed. The message repeats the limits as literals, so it must be changed
  // together with ifs::kMinGamma and ifs::kMaxGamma.
  if (!gamma || !(*gamma >= ifs::kMinGamma && *gamma <= ifs::kMaxGamma)) {
    return Expected(name, "a number from 0.1 to 10", value);
  }
  options.gamma = *gamma;
  return std::nullopt;
}

std::optional<UsageError> ReadExposure(const std::string& name, std::string_view value,
                                       RenderOptions& options) {
  const auto exposure = DecimalNumber(value);
  // As with gamma, both ends are allowed and the message repeats the limits by hand.
  if (!exposure || !(*exposure >= ifs::kMinExposure && *exposure <= ifs::kMaxExposure)) {
    return Expected(name, "a number from 0.01 to 100", value);
  }
  options.exposure = *exposure;
  return std::nullopt;
}

std::optional<UsageError> ReadColorByMap(const std::string& name, std::string_view value,
                                         RenderOptions& options) {
  // An empty value stands for fixed: that is what a bare --color-by-map passes, and
  // "--color-by-map=" as well. No value selects kNone, which is left for pictures not coloured by
  // map.
  if (value.empty() || value == "fixed") {
    options.color_by_map = MapColoring::kFixed;
  } else if (value == "blend") {
    options.color_by_map = MapColoring::kBlend;
  } else {
    return Expected(name, "fixed or blend", value);
  }
  return std::nullopt;
}

std::optional<UsageError> ReadPalette(const std::string& name, std::string_view value,
                                      RenderOptions& options) {
  // The text is stored as given; whether it is a number, a name or a file is not decided here.
  if (value.empty()) return UsageError{name + " needs a palette: a number, a name or a file."};
  options.palette = value;
  return std::nullopt;
}

std::optional<UsageError> ReadRotate(const std::string& name, std::string_view value,
                                     RenderOptions& options) {
  // Any finite angles are accepted and kept as given: 720 is not reduced to 0, and a count other
  // than three is refused.
  const std::optional<std::vector<double>> n = DecimalNumbers(value, 3);
  if (!n) return Expected(name, "RX,RY,RZ: three angles in degrees", value);
  options.rotate = Rotation{(*n)[0], (*n)[1], (*n)[2]};
  return std::nullopt;
}

std::optional<UsageError> ReadPerspective(const std::string& name, std::string_view value,
                                          RenderOptions& options) {
  const auto distance = DecimalNumber(value);
  // Zero and negative distances are refused, and there is no upper limit beyond that of a finite
  // double.
  if (!distance || !(*distance > 0)) return Expected(name, "a distance greater than 0", value);
  options.perspective = *distance;
  return std::nullopt;
}

std::optional<UsageError> ReadDepth(const std::string& name, std::string_view value,
                                    RenderOptions& options) {
  // The texts are compared, not their numbers, so "08" is refused here although WholeNumber would
  // read it as 8.
  if (value == "8" || value == "16") {
    options.depth = value == "8" ? 8 : 16;
    return std::nullopt;
  }
  return Expected(name, "8 or 16", value);
}

// Writes the form that ColorValue reads, such as "0,255,150".
std::string ColorText(const ifs::Rgb& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// An option with a value from outside; a value that looks like an option is joined to it by "=",
// where it cannot be taken for one.
std::string WithText(std::string_view option, std::string_view value) {
  const char* joint = value.starts_with("--") ? "=" : " ";
  // The leading space lets the texts of several options be appended one after another; only the
  // value goes through ShellWord, as option names need no quoting.
  return " " + std::string(option) + joint + ShellWord(value);
}

bool IsDensity(const RenderOptions& o) {
  return o.style == Style::kDensity;
}

// The writers of --color, --background, --gamma and --exposure compare with these values and leave
// out an option that still has its default.
const RenderOptions kDefaults;

// One row an option: everything about it is here, and only here.
const OptionRow kOptions[] = {
    {"--seed", "N",
     "seed of the random source, 0 to 4294967295\n(default: the system's millisecond tick count)",
     OptionKind::kValue, Needs::kNothing, true, ReadSeed,
     [](const RenderOptions&, const PictureIdentity& id) {
       // The seed comes from the identity because options.seed is filled by ReadSeed only when
       // --seed is given, while the text must name the seed in every case.
       return " --seed " + std::to_string(id.seed);
     }},
    {"--width", "W", "width of the picture in pixels (default 624)", OptionKind::kValue,
     Needs::kNothing, true, ReadSide<&RenderOptions::width>,
     [](const RenderOptions& o, const PictureIdentity&) {
       // Width, height and points are written even at their defaults, since the two fronts start
       // from different ones: the explorer's 1000 x 750 would otherwise be read by fern-render as
       // 624 x 592.
       return " --width " + std::to_string(o.width);
     }},
    {"--height", "H", "height of the picture in pixels (default 592)", OptionKind::kValue,
     Needs::kNothing, true, ReadSide<&RenderOptions::height>,
     [](const RenderOptions& o, const PictureIdentity&) {
       return " --height " + std::to_string(o.height);
     }},
    {"--points", "N", "number of points to plot, 0 to 10000000000 (default 400000)",
     OptionKind::kValue, Needs::kNothing, true, ReadPoints,
     [](const RenderOptions& o, const PictureIdentity&) {
       return " --points " + std::to_string(o.points);
     }},
    {"--chains", "K",
     "independent chains sharing the points, 1 to 65536\n(default 1); chain i has the seed N + i",
     OptionKind::kValue, Needs::kNothing, true, ReadCount<&RenderOptions::chains, 1, kMaxChains>,
     [](const RenderOptions& o, const PictureIdentity&) {
       // Leaving out a single chain is enough, as both fronts share this default.
       return o.chains != 1 ? " --chains " + std::to_string(o.chains) : std::string();
     }},
    {"--threads", "T",
     "threads drawing the chains, 1 to 1024 (default: the\nprocessors available); the picture is "
     "the same for any T",
     OptionKind::kValue, Needs::kNothing, false, ReadCount<&RenderOptions::threads, 1, kMaxThreads>,
     nullptr},
    {"--output", "FILE",
     "the PNG file to write; it is replaced only once complete;\n- writes it to standard output",
     OptionKind::kValue, Needs::kNothing, false, ReadFileName<&RenderOptions::output>, nullptr},
    {"--ifs", "FILE",
     "draw an entry of this IFS definition file instead of the\nfern; - reads it from standard "
     "input",
     OptionKind::kValue, Needs::kNothing, true, ReadFileName<&RenderOptions::ifs>,
     [](const RenderOptions& o, const PictureIdentity&) {
       return o.ifs ? WithText("--ifs", *o.ifs) : std::string();
     }},
    {"--name", "NAME", "the entry to draw, in any case (needed when FILE has several)",
     OptionKind::kValue, Needs::kIfs, true, ReadName,
     [](const RenderOptions& o, const PictureIdentity& id) {
       // The condition is --ifs and not --name: the entry's name is taken from the identity, so it
       // is written even when the user left it out.
       return o.ifs ? WithText("--name", id.entry_name) : std::string();
     }},
    {"--list", "", "list the entries of --ifs FILE: name, maps, 2D or 3D", OptionKind::kList,
     Needs::kIfs, false, nullptr, nullptr},
    {"--view", "XMIN,YMIN,XMAX,YMAX",
     "the region to show, in the units of the maps (default: an\nentry fitted to its attractor, "
     "with a margin of 2 % on each\nside; the fern as a press draws it)",
     OptionKind::kValue, Needs::kNothing, true, ReadView,
     [](const RenderOptions& o, const PictureIdentity&) {
       if (!o.view) return std::string();
       const ifs::Region& v = *o.view;
       // NumberText gives the shortest text that reads back as the same double, so the region
       // survives the round trip exactly.
       return " --view " + NumberText(v.x_min) + "," + NumberText(v.y_min) + "," +
              NumberText(v.x_max) + "," + NumberText(v.y_max);
     }},
    {"--fit", "", "the view fitted to the attractor, for the fern too", OptionKind::kFlag,
     Needs::kNothing, true, ReadFit,
     [](const RenderOptions& o, const PictureIdentity&) {
       // An entry without a view is fitted anyway.
       return o.fit && !o.ifs ? std::string(" --fit") : std::string();
     }},
    {"--style", "STYLE",
     "points (default): each visited pixel in the colour;\ndensity: each pixel shaded by its "
     "density of hits",
     OptionKind::kValue, Needs::kNothing, true, ReadStyle,
     [](const RenderOptions& o, const PictureIdentity&) {
       return IsDensity(o) ? std::string(" --style density") : std::string();
     }},
    {"--color", "R,G,B", "the colour of the points (default 0,255,150)", OptionKind::kValue,
     Needs::kNothing, true, ReadColor,
     [](const RenderOptions& o, const PictureIdentity&) {
       return o.color != kDefaults.color ? " --color " + ColorText(o.color) : std::string();
     }},
    {"--background", "R,G,B|transparent",
     "the background (default 0,0,0); transparent writes RGBA\nwith the brightness as alpha",
     OptionKind::kValue, Needs::kNothing, true, ReadBackground,
     [](const RenderOptions& o, const PictureIdentity&) {
       // This must come before the comparison of colours, because a transparent picture still
       // holds the default background and would otherwise yield no text.
       if (o.transparent) return std::string(" --background transparent");
       return o.background != kDefaults.background ? " --background " + ColorText(o.background)
                                                   : std::string();
     }},
    {"--gamma", "G", "density only: brightness to the power 1/G, 0.1 to 10\n(default 2.2)",
     OptionKind::kValue, Needs::kDensity, true, ReadGamma,
     [](const RenderOptions& o, const PictureIdentity&) {
       // Outside the density style the option is left out whatever its value, since Contradiction
       // would refuse the text when it is read again.
       return IsDensity(o) && o.gamma != kDefaults.gamma ? " --gamma " + NumberText(o.gamma)
                                                         : std::string();
     }},
    {"--exposure", "E", "density only: the density of hits times E, 0.01 to 100\n(default 1)",
     OptionKind::kValue, Needs::kDensity, true, ReadExposure,
     [](const RenderOptions& o, const PictureIdentity&) {
       return IsDensity(o) && o.exposure != kDefaults.exposure
                  ? " --exposure " + NumberText(o.exposure)
                  : std::string();
     }},
    {"--supersample", "K", "density only: K x K samples a pixel, 1 to 8 (default 1)",
     OptionKind::kValue, Needs::kDensity, true,
     ReadCount<&RenderOptions::supersample, 1, ifs::kMaxSupersample>,
     [](const RenderOptions& o, const PictureIdentity&) {
       return IsDensity(o) && o.supersample != 1 ? " --supersample " + std::to_string(o.supersample)
                                                 : std::string();
     }},
    {"--palette", "P",
     "density only: colours from a palette by brightness: its\nnumber (0 to 700) or name in "
     "the collection, FILE or\nFILE:NAME",
     OptionKind::kValue, Needs::kDensity, true, ReadPalette,
     [](const RenderOptions& o, const PictureIdentity& id) {
       if (!IsDensity(o) || !o.palette) return std::string();
       // The identity's palette is preferred; the text the user gave serves only when the identity
       // has none.
       return WithText("--palette", id.palette.empty() ? *o.palette : id.palette);
     }},
    {"--color-by-map", "[fixed|blend]",
     "density only: fixed (the default): each map in a colour\nof its own; blend: the palette's "
     "colours blended along\nthe chain, as flames are",
     OptionKind::kOptionalValue, Needs::kDensity, true, ReadColorByMap,
     [](const RenderOptions& o, const PictureIdentity&) {
       if (!IsDensity(o)) return std::string();
       switch (o.color_by_map) {
         case MapColoring::kFixed:
           // The bare option reads back as fixed, through the empty value in ReadColorByMap.
           return std::string(" --color-by-map");
         case MapColoring::kBlend:
           return std::string(" --color-by-map blend");
         case MapColoring::kNone:
           break;
       }
       return std::string();
     }},
    {"--rotate", "RX,RY,RZ", "a 3D entry turned about x, then y, then z, in degrees",
     OptionKind::kValue, Needs::kIfs, true, ReadRotate,
     [](const RenderOptions& o, const PictureIdentity&) {
       // A rotation without --ifs is not written, as reading it back would end in the error that
       // --rotate needs --ifs FILE.
       if (!o.ifs || !o.rotate) return std::string();
       return " --rotate " + NumberText(o.rotate->x) + "," + NumberText(o.rotate->y) + "," +
              NumberText(o.rotate->z);
     }},
    {"--perspective", "D", "a 3D entry seen from the point (0, 0, D), D > 0", OptionKind::kValue,
     Needs::kIfs, true, ReadPerspective,
     [](const RenderOptions& o, const PictureIdentity&) {
       return o.ifs && o.perspective ? " --perspective " + NumberText(*o.perspective)
                                     : std::string();
     }},
    {"--depth", "8|16", "bits a channel (default 8)", OptionKind::kValue, Needs::kNothing, false,
     ReadDepth,
     [](const RenderOptions& o, const PictureIdentity&) {
       return o.depth != 8 ? " --depth " + std::to_string(o.depth) : std::string();
     }},
    {"--list-palettes", "", "list the palettes of the collection: number and name",
     OptionKind::kListPalettes, Needs::kNothing, false, nullptr, nullptr},
    {"--help", "", "display this help and exit", OptionKind::kHelp, Needs::kNothing, true, nullptr,
     nullptr},
    {"--version", "", "output version information and exit", OptionKind::kVersion, Needs::kNothing,
     true, nullptr, nullptr},
};

// Names must match in full, so "--wid" finds nothing. A row that is not for the explorer is hidden
// from it: there "--output" ends as an unrecognised option. The pointer returned lies inside
// kOptions, as Seen requires.
const OptionRow* Find(std::string_view name, Front front) {
  for (const OptionRow& o : kOptions) {
    if (o.name == name && (front == Front::kRender || o.for_explorer)) return &o;
  }
  return nullptr;
}

// The options seen on the command line, by row.
class Seen {
 public:
  // The distance from the start of the table is the row's index, so the pointer must come from
  // kOptions and must not be null.
  bool& operator[](const OptionRow* option) { return seen_[option - kOptions]; }
  // A name that is not in the table counts as not seen, so the names asked for in this file must
  // be spelled exactly as their rows spell them.
  bool operator()(std::string_view name) const {
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
      if (kOptions[i].name == name) return seen_[i];
    }
    return false;
  }
  // The first option seen, in the table's order, for which `pick` holds.
  template <class Pick>
  const OptionRow* First(Pick pick) const {
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
      if (seen_[i] && pick(kOptions[i])) return &kOptions[i];
    }
    return nullptr;
  }

 private:
  // One flag a row, sized by the table itself, so a new row needs no change here.
  bool seen_[std::size(kOptions)] = {};
};

// The options that only make sense together with others, as the table says, and the pairs that
// do not go together.
std::optional<UsageError> Contradiction(const RenderOptions& options, const Seen& seen) {
  // This runs after all arguments are read, so "--gamma 2 --style density" is accepted in either
  // order. With several misplaced options the table's order decides: "--gamma 2 --name x" alone
  // complains about --name, whose row comes first.
  const OptionRow* misplaced = seen.First([&](const OptionRow& row) {
    return (row.needs == Needs::kIfs && !options.ifs) ||
           (row.needs == Needs::kDensity && options.style != Style::kDensity);
  });
  if (misplaced != nullptr) {
    const std::string name(misplaced->name);
    if (misplaced->needs == Needs::kIfs) return UsageError{name + " needs --ifs FILE."};
    return UsageError{name + " is only for --style density."};
  }
  // These pairs clash by their presence alone, whatever their values and their order on the
  // command line. Clashes that depend on a value are tested separately below.
  const std::pair<const char*, const char*> apart[] = {
      {"--view", "--fit"}, {"--color-by-map", "--color"}, {"--palette", "--color"}};
  for (const auto& [first, second] : apart) {
    if (seen(first) && seen(second)) {
      return UsageError{std::string(first) + " and " + second + " do not go together."};
    }
  }
  // A palette goes with blend but not with fixed, which gives each map a colour of its own, so the
  // value has to be looked at here.
  if (options.color_by_map == MapColoring::kFixed && options.palette) {
    return UsageError{"--color-by-map fixed and --palette do not go together."};
  }
  if (options.color_by_map == MapColoring::kBlend && !options.palette) {
    return UsageError{"--color-by-map blend needs --palette P."};
  }
  return std::nullopt;
}

std::optional<UsageError> OverTheLimits(const RenderOptions& options) {
  const std::string size = std::to_string(options.width) + " x " + std::to_string(options.height);
  // Both sides are widened before the multiplication: 65536 x 65536 is 4294967296, which a 32-bit
  // product could not hold.
  const std::uint64_t pixels =
      static_cast<std::uint64_t>(options.width) * static_cast<std::uint64_t>(options.height);
  if (pixels > kMaxPixels) {
    return UsageError{"a picture of " + size + " pixels is over the limit of " +
                      std::to_string(kMaxPixels) + " pixels."};
  }
  const std::uint64_t k = options.supersample;
  // The pixels are already within their limit here, so multiplying by k twice, at most by 64,
  // stays far inside 64 bits. By the figures in the help, 16384 x 16384 pixels just pass with K =
  // 1, while K = 2 asks for four times the samples allowed.
  if (pixels * k * k > ifs::kMaxSamples) {
    return UsageError{"a picture of " + size + " pixels of " + std::to_string(k) + " x " +
                      std::to_string(k) + " samples is over the limit of " +
                      std::to_string(ifs::kMaxSamples) + " samples."};
  }
  // Colouring by map has a pixel limit of its own, which other pictures do not have to meet.
  if (options.color_by_map != MapColoring::kNone && pixels > ifs::kMaxColorPixels) {
    return UsageError{"a picture coloured by map is limited to " +
                      std::to_string(ifs::kMaxColorPixels) + " pixels, not " + size + "."};
  }
  return std::nullopt;
}

// Reads the arguments into the options: the first error, --help or --version decides.
std::optional<ParseResult> Read(std::span<const std::string_view> args, Front front,
                                RenderOptions& options, Seen& seen) {
  // Once "--" has been met, every later argument is positional, even one that starts with a dash;
  // a second "--" is then an ordinary argument too.
  bool options_ended = false;
  std::size_t positional = 0;  // the explorer's definition file and entry's name
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--" && !options_ended) {
      options_ended = true;
      continue;
    }
    // The first equals sign ends the option's name, so "--output=a=b" has the value "a=b". Without
    // one, equals is npos and substr(0, equals) below takes the whole argument.
    const std::size_t equals = arg.find('=');
    const bool long_option = !options_ended && arg.starts_with("--") && arg.size() > 2;
    const OptionRow* option = long_option ? Find(arg.substr(0, equals), front) : nullptr;
    if (option == nullptr) {
      // A lone "-" is let through, as it stands for standard input in the place of a file. Short
      // options do not exist, so "-h" is refused here.
      if (!options_ended && arg.starts_with("-") && arg != "-") {
        return UsageError{"unrecognised option " + base::Quoted(arg.substr(0, equals)) + "."};
      }
      if (front == Front::kExplorer && positional < 2) {
        // The explorer's first bare argument is treated as --ifs and the second as --name. Both
        // rows are marked for the explorer, so Find does not return null here.
        const OptionRow* row = Find(positional == 0 ? "--ifs" : "--name", front);
        ++positional;
        // The position counts bare arguments only, so in "--ifs a b" the b is a second definition
        // file, not an entry's name, and is refused.
        if (seen[row]) return UsageError{std::string(row->name) + " is given more than once."};
        seen[row] = true;
        // The option's own reader is used, so a bare argument meets the same checks, such as the
        // one against an empty name.
        if (auto error = row->read(std::string(row->name), arg, options)) return *error;
        continue;
      }
      if (front == Front::kExplorer) {
        return UsageError{"unexpected argument " + base::Quoted(arg) +
                          "; the explorer takes a definition file and an entry's name."};
      }
      return UsageError{"unexpected argument " + base::Quoted(arg) +
                        "; the file to write goes after --output."};
    }
    const std::string name(option->name);
    // A repeated option is an error rather than the last one winning, and the explorer's bare
    // arguments count towards this as well.
    if (seen[option]) return UsageError{name + " is given more than once."};
    seen[option] = true;
    if (option->kind == OptionKind::kHelp || option->kind == OptionKind::kVersion ||
        option->kind == OptionKind::kFlag || option->kind == OptionKind::kList ||
        option->kind == OptionKind::kListPalettes) {
      // Even an empty value is refused, as in "--fit=", because the equals sign itself is tested.
      if (equals != std::string_view::npos) return UsageError{name + " takes no value."};
      // Reading stops at once, so "--help --bogus" shows the help, while "--bogus --help" reports
      // the unknown option first.
      if (option->kind == OptionKind::kHelp) return ShowHelp{};
      if (option->kind == OptionKind::kVersion) return ShowVersion{};
      // Of the rows that get here only --fit has a reader; the two listing options leave their
      // mark in Seen and are acted on in Validate.
      if (option->read != nullptr) {
        if (auto error = option->read(name, "", options)) return *error;
      }
      continue;
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      // The value may be empty after the equals sign; each reader decides what that means. This
      // form also takes values that start with "--".
      value = arg.substr(equals + 1);
    } else if (option->kind == OptionKind::kOptionalValue) {
      // Its value only where the next argument is one of its values.
      if (i + 1 < args.size() && (args[i + 1] == "fixed" || args[i + 1] == "blend")) {
        // Stepping i consumes the value. Any other argument stays for the next turn of the loop,
        // and the empty value left here is read as fixed.
        value = args[++i];
      }
    } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
      // An option name in the value's place means the value was forgotten; a file whose name
      // starts with "--" can still be given as --output=--name or ./--name.
      value = args[++i];
    } else {
      // Reached at the end of the arguments or before one that starts with "--". A single dash
      // does not lead here, so "--view -2,0,2,4" and "--output -" get their values.
      return UsageError{name + " needs a value."};
    }
    if (auto error = option->read(name, value, options)) return *error;
  }
  // Nothing was decided while reading; what the options mean together is left to Validate.
  return std::nullopt;
}

// What the options read ask for, or what is wrong with them together.
ParseResult Validate(RenderOptions options, const Seen& seen, Front front) {
  // The listings are settled before the other checks, so they need no --output and no consistent
  // drawing options.
  if (seen("--list-palettes")) {
    if (const OptionRow* other = seen.First(
            [](const OptionRow& row) { return row.kind != OptionKind::kListPalettes; })) {
      return UsageError{"--list-palettes and " + std::string(other->name) + " do not go together."};
    }
    return ListPalettes{};
  }
  if (seen("--list")) {
    // Tested before the search for other options, so the missing file is reported first; it also
    // guarantees that options.ifs holds a value where it is dereferenced below.
    if (!options.ifs) return UsageError{"--list needs --ifs FILE."};
    // Only --ifs may accompany --list; even --name is refused, although it belongs to a definition
    // file too.
    if (const OptionRow* other = seen.First([](const OptionRow& row) {
          return row.kind != OptionKind::kList && row.name != "--ifs";
        })) {
      return UsageError{"--list and " + std::string(other->name) + " do not go together."};
    }
    return ListEntries{*options.ifs};
  }
  if (auto error = Contradiction(options, seen)) return *error;
  if (front == Front::kExplorer) {
    // The explorer's picture fills much of a screen, and its points are its budget.
    if (!seen("--width")) options.width = 1000;
    // Seen is asked, not the value, so a height given explicitly is kept even when it equals
    // fern-render's default.
    if (!seen("--height")) options.height = 750;
    // This must follow the width and height above, which it multiplies: 1000 x 750 gives 75000000
    // points. The size has not been checked yet, but even two sides at their largest, times 100,
    // fit in 64 bits, and kMaxPoints caps the result.
    if (!seen("--points")) {
      options.points =
          std::min<std::uint64_t>(kMaxPoints, 100 * static_cast<std::uint64_t>(options.width) *
                                                  static_cast<std::uint64_t>(options.height));
    }
  } else if (options.output.empty()) {
    // Only fern-render needs a file to write; the explorer does not know the option at all.
    return UsageError{"--output FILE is required."};
  }
  // Comes after the explorer's size is filled in, so that the size tested is the one that will be
  // drawn.
  if (auto error = OverTheLimits(options)) return *error;
  return options;
}

// The rows of the help: each option and its argument, then its help from the 21st column.
std::string OptionsHelp(Front front) {
  // A term of 19 characters or fewer is padded to this width; a longer one gets a line to itself.
  // "  --seed N" has 10 and is followed by 10 spaces, while "  --view XMIN,YMIN,XMAX,YMAX" has 28
  // and its help starts on the next line.
  constexpr std::size_t kColumn = 20;
  std::string help;
  for (const OptionRow& row : kOptions) {
    // The same rule as in Find, so the help lists just the options that the front accepts.
    if (front == Front::kExplorer && !row.for_explorer) continue;
    std::string term = "  " + std::string(row.name);
    if (!row.argument.empty()) term += " " + std::string(row.argument);
    help += term;
    help += term.size() < kColumn ? std::string(kColumn - term.size(), ' ')
                                  : "\n" + std::string(kColumn, ' ');
    for (const char c : row.help) {
      help += c;
      // Indents the continuation lines. A row's help must not end in a newline itself, since one
      // is added after the loop.
      if (c == '\n') help += std::string(kColumn, ' ');
    }
    help += '\n';
  }
  return help;
}

}  // namespace

// The span refers to the static table, so it stays valid while the program runs, and its order is
// that of the help.
std::span<const OptionRow> OptionTable() {
  return kOptions;
}

ParseResult ParseOptions(std::span<const std::string_view> args, Front front) {
  RenderOptions options;
  Seen seen;
  // An error, --help or --version found while reading goes ahead of Validate, which is why --help
  // works without --output.
  if (std::optional<ParseResult> decided = Read(args, front, options, seen)) return *decided;
  return Validate(options, seen, front);
}

std::string HelpText(Front front) {
  if (front == Front::kExplorer) {
    // The size and the points a pixel in the closing lines repeat numbers set in Validate and have
    // to be changed with them.
    return R"(Usage: fern-explorer [FILE [NAME]] [OPTION]...
Explore the fern, or the entry NAME of the IFS definition file FILE, in a window:
zoom, pan, choose the style and the colours, save what is shown as a PNG that
fern-render draws again, byte for byte.

)" + OptionsHelp(front) +
           R"(
The options are fern-render's, with its meanings and defaults, but the picture is
1000 x 750 and the points, 100 a pixel by default, are the budget of a drawing.
)";
  }
  // The pixel limit is written out in this text, so it must follow kMaxPixels, and the sentence on
  // samples must follow ifs::kMaxSamples.
  return R"(Usage: fern-render [OPTION]... --output FILE
       fern-render --ifs FILE --list
       fern-render --list-palettes
Draw the fern as one press of the button draws it, or an entry of an IFS definition
file, and write the picture to FILE as a PNG.

)" + OptionsHelp(front) +
         R"(
Width times height may be at most 268435456 pixels, and times K x K at most as
many samples. The seed used is printed on standard output (on standard error when
the picture goes there) and stored in the picture with every option that shapes
it, and the entry's text with it, so that the same picture can be made again. A
symbolic link at FILE is written through to its target.

Exit status: 0 if the picture was written, 1 if FILE or the definition file could
not be read or written, 2 if the command line or the definition file is wrong.
)";
}

}  // namespace render
