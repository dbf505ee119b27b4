#pragma once
// The table of contents of a definition file: the list of its entries and the choice of one by
// name, names compared without regard to case by Unicode simple case folding.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ifs/entry.hpp"

namespace ifs {

// The form of a name in which names equal without regard to case are the same: its Unicode simple
// case folding.
std::string NameKey(std::string_view name);

// One line per entry, in file order: name, number of maps, `2D` or `3D`, separated by tabs.
std::string ListEntries(std::span<const Entry> entries);

// The first entry called `name`; without a name, the only entry. Throws Error listing the names
// of the file when there is no such entry or, without a name, more than one.
const Entry& SelectEntry(std::span<const Entry> entries, std::optional<std::string_view> name,
                         std::string_view file_name);

}  // namespace ifs
