#include "ifs/palette_choice.hpp"

#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "base/shown_text.hpp"
#include "ifs/error.hpp"

namespace ifs {
namespace {

constexpr std::size_t kShownNames = 20;

bool IsDecimal(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A directory is never taken for a palette file, so that a directory of that name beside the
// user does not hide a palette of the collection.
bool IsFile(std::string_view path) {
  // The system would read a path only to its first NUL, and so a file that was not named.
  if (path.find('\0') != std::string_view::npos) return false;
  std::error_code error;
  const auto status = std::filesystem::status(std::filesystem::path(path), error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::string Names(const std::vector<Gradient>& gradients) {
  std::string names;
  for (std::size_t i = 0; i < gradients.size() && i < kShownNames; ++i) {
    if (i > 0) names += ", ";
    names += base::Printable(gradients[i].name);
  }
  if (gradients.size() > kShownNames) {
    names += " and " + std::to_string(gradients.size() - kShownNames) + " more";
  }
  return names;
}

// The palette of `gradients` (read from `file`) that `key` names: a number when it is decimal
// digits, else a name. `context` begins the message when there is none of either.
const Gradient& Find(const std::vector<Gradient>& gradients, std::string_view key,
                     const std::string& file, const std::string& context) {
  if (IsDecimal(key)) {
    // Past 10 digits no number fits (leading zeros aside), and none can be found.
    std::uint64_t number = 0;
    for (const char c : key) {
      number = number * 10 + static_cast<std::uint64_t>(c - '0');
      if (number > kMaxPaletteNumber) break;
    }
    for (const Gradient& gradient : gradients) {
      if (gradient.number == number) return gradient;
    }
    std::uint32_t low = gradients.front().number;
    std::uint32_t high = low;
    for (const Gradient& gradient : gradients) {
      low = std::min(low, gradient.number);
      high = std::max(high, gradient.number);
    }
    throw Error(context + file + " has no palette numbered " + base::Printable(key) +
                "; its numbers run from " + std::to_string(low) + " to " + std::to_string(high));
  }
  std::vector<const Gradient*> matches;
  for (const Gradient& gradient : gradients) {
    if (SamePaletteName(gradient.name, key)) matches.push_back(&gradient);
  }
  if (matches.size() == 1) return *matches.front();
  if (matches.empty()) {
    throw Error(context + file + " has no palette named '" + base::Printable(key) +
                "'; its palettes are: " + Names(gradients));
  }
  // Only the name of palettes without one repeats in a file.
  std::string numbers;
  for (const Gradient* match : matches) {
    if (!numbers.empty()) numbers += ", ";
    numbers += std::to_string(match->number);
  }
  throw Error("'" + base::Printable(key) + "' names " + std::to_string(matches.size()) +
              " palettes of " + file + ", numbered " + numbers + "; choose one by its number");
}

}  // namespace

PaletteEnvironment PaletteEnvironment::OfProcess() {
  PaletteEnvironment environment;
  if (const char* value = std::getenv(kPaletteCollectionVariable)) {
    environment.collection_variable = value;
  }
  return environment;
}

PaletteCollection ReadPaletteCollection(const PaletteEnvironment& environment) {
  const bool named = environment.collection_variable && !environment.collection_variable->empty();
  PaletteCollection collection;
  collection.path = named ? *environment.collection_variable : environment.installed_path.string();
  try {
    collection.gradients =
        ReadPaletteFile(collection.path, named ? std::string("the palette collection (named by ") +
                                                     kPaletteCollectionVariable + ")"
                                               : "the palette collection");
  } catch (const ReadError& error) {
    throw ReadError(std::string(error.what()) + "; install the flam3-palette package, or set " +
                    kPaletteCollectionVariable + " to a palette file");
  }
  return collection;
}

ChosenPalette ChoosePalette(std::string_view choice, const PaletteEnvironment& environment) {
  if (choice.empty()) {
    throw Error("expected a palette (a number, a name, FILE or FILE:NAME), found nothing");
  }
  if (IsFile(choice)) {
    return {ReadPaletteFile(std::string(choice)).front(), std::string(choice)};
  }
  for (std::size_t colon = choice.rfind(':'); colon != std::string_view::npos && colon > 0;
       colon = choice.rfind(':', colon - 1)) {
    const std::string file(choice.substr(0, colon));
    if (!IsFile(file)) continue;
    const std::string_view key = choice.substr(colon + 1);
    if (key.empty()) {
      throw Error("expected a palette number or name after '" + base::Printable(file) +
                  ":', found nothing");
    }
    return {Find(ReadPaletteFile(file), key, base::Printable(file), ""), file};
  }
  std::string shown = base::Printable(choice);
  if (!IsDecimal(choice)) shown = "'" + shown + "'";
  PaletteCollection collection;
  try {
    collection = ReadPaletteCollection(environment);
  } catch (const ReadError& error) {
    throw ReadError("cannot look up the palette " + shown + ": " + error.what());
  }
  // A name that is no file may have been meant as one: the message says that it is neither.
  const std::string context = IsDecimal(choice) ? "" : "no file " + shown + ", and ";
  return {Find(collection.gradients, choice, base::Printable(collection.path), context),
          collection.path};
}

}  // namespace ifs
