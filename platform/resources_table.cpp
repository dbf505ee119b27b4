// FindResourceData over the table that the build embedded in the executable.

#include <algorithm>

#include "platform/resource_table.hpp"
#include "platform/resources.hpp"

namespace {
// Folds only the letters a to z, independent of the locale; other bytes must match exactly, and so
// must the lengths.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return upper(x) == upper(y); });
}
}  // namespace

std::optional<std::span<const std::uint8_t>> FindResourceData(TResourceType type,
                                                              std::string_view name) {
  for (const TResourceEntry& entry : EmbeddedResources()) {
    // The first match in table order wins. An entry without bytes still counts as found, giving an
    // empty span and not nullopt.
    if (entry.type == type && SameNameIgnoringCase(entry.name, name)) return entry.data;
  }
  return std::nullopt;
}
