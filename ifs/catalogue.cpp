#include "ifs/catalogue.hpp"

#include <algorithm>

#include "base/case_fold.hpp"
#include "base/shown_text.hpp"
#include "ifs/error.hpp"

namespace ifs {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  return base::EqualIgnoringCase(a, b);
}

std::string Names(std::span<const Entry> entries) {
  std::string names;
  for (const Entry& entry : entries) {
    if (!names.empty()) names += ", ";
    names += entry.name;
  }
  return names;
}

}  // namespace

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
    if (entries.size() == 1) return entries.front();
    throw Error(file + " holds " + std::to_string(entries.size()) +
                " entries, so one must be named: " + Names(entries));
  }
  const auto found = std::ranges::find_if(
      entries, [&](const Entry& entry) { return SameName(entry.name, *name); });
  if (found == entries.end()) {
    throw Error(file + " has no entry named '" + base::Printable(*name) +
                "'; its entries are: " + Names(entries));
  }
  return *found;
}

}  // namespace ifs
