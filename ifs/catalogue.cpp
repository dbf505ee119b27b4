/*
 * Prints the table of a file's entries and finds the one a caller asks for. Both ways the choice
 * can fail end in an Error whose text carries the same shortened list of names. No state is kept
 * between calls, and the chosen entry is a reference into the caller's span, so it is good only
 * while that storage lives.
 */
#include "ifs/catalogue.hpp"

#include <algorithm>

#include "base/case_fold.hpp"
#include "base/shown_text.hpp"
#include "ifs/error.hpp"

namespace ifs {
namespace {

// The names of the file, at most kShownNames of them: a message of every name of a large file
// would be megabytes long.
constexpr std::size_t kShownNames = 20;
std::string Names(std::span<const Entry> entries) {
  std::string names;
  for (std::size_t i = 0; i < std::min(entries.size(), kShownNames); ++i) {
    if (i > 0) names += ", ";
    names += entries[i].name;
  }
  // With 23 entries the loop writes 20 names and this adds ", and 3 more"; with exactly 20 it adds
  // nothing.
  if (entries.size() > kShownNames) {
    names +=
        ", and " + std::to_string(entries.size() - kShownNames) + " more; --list shows them all";
  }
  return names;
}

}  // namespace

std::string NameKey(std::string_view name) {
  return base::FoldCase(name);
}

std::string ListEntries(std::span<const Entry> entries) {
  std::string list;
  for (const Entry& entry : entries) {
    list += entry.name + "\t" + std::to_string(entry.maps.size()) +
            (entry.dimensions == Dimensions::k2D ? "\t2D\n" : "\t3D\n");
  }
  return list;
}

const Entry& SelectEntry(std::span<const Entry> entries, std::optional<std::string_view> name,
                         std::string_view file_name) {
  const std::string file = base::Printable(file_name);
  if (!name) {
    // No entries at all also falls through to the throw, as "holds 0 entries".
    if (entries.size() == 1) return entries.front();
    throw Error(file + " holds " + std::to_string(entries.size()) +
                " entries, so one must be named: " + Names(entries));
  }
  const auto found = std::ranges::find_if(
      entries, [&](const Entry& entry) { return base::EqualIgnoringCase(entry.name, *name); });
  if (found == entries.end()) {
    throw Error(file + " has no entry named '" + base::Printable(*name) +
                "'; its entries are: " + Names(entries));
  }
  return *found;
}

}  // namespace ifs
