#pragma once
// The choice of a palette from the text of an option, P, read in this order, the first that
// applies winning:
//   1. P names an existing file (anything but a directory): the first palette of that file.
//   2. P is FILE:KEY where FILE, the part before a ':', names an existing file, the longest such
//      FILE first: the palette of FILE numbered KEY when KEY is decimal digits, else named KEY.
//   3. P is decimal digits: the palette of that number in the collection.
//   4. Otherwise P is a name in the collection.
// Names are compared without regard to case. The collection is the file that
// FERN_PALETTES names, when it is set and not empty, else where the flam3-palette package
// installs it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ifs/palette_collection.hpp"

namespace ifs {

inline constexpr char kPaletteCollectionPath[] = "/usr/share/flam3/flam3-palettes.xml";
inline constexpr char kPaletteCollectionVariable[] = "FERN_PALETTES";

// Where the collection is: what the process's environment says, or what a test sets.
struct PaletteEnvironment {
  std::optional<std::string> collection_variable;  // the value of FERN_PALETTES, when set
  std::filesystem::path installed_path = kPaletteCollectionPath;

  static PaletteEnvironment OfProcess();
};

struct PaletteCollection {
  std::string path;  // the file it was read from
  std::vector<Gradient> gradients;
};

// The collection, for a listing or a lookup. Throws ReadError, naming the file it tried and how
// to get one, when it cannot be read, and Error when it is malformed.
PaletteCollection ReadPaletteCollection(const PaletteEnvironment& environment);

// A palette and the file it came from (the collection's path, or FILE), for a picture's comment.
struct ChosenPalette {
  Gradient gradient;
  std::string source;
};

// The palette that `choice` names, read in the order above. Throws ReadError when the file it
// needs (FILE, or the collection) cannot be read, and Error when no palette matches: the message
// says what `choice` was taken for and shows at most 20 of the names it could have been.
ChosenPalette ChoosePalette(std::string_view choice, const PaletteEnvironment& environment);

}  // namespace ifs
