// Resources are the executable's own Windows resources.

#include "platform/resources.hpp"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

LPCWSTR ResourceTypeId(TResourceType type) {
  switch (type) {
    case TResourceType::kRcData:
      return RT_RCDATA;
    case TResourceType::kGroupIcon:
      return RT_GROUP_ICON;
    case TResourceType::kIcon:
      return RT_ICON;
    case TResourceType::kManifest:
      return RT_MANIFEST;
  }
  return nullptr;
}

}  // namespace

// The span points into the loaded executable itself: the caller owns nothing and frees nothing,
// and the bytes stay valid while the program runs. An empty name or a failed lookup gives nullopt.
std::optional<std::span<const std::uint8_t>> FindResourceData(TResourceType type,
                                                              std::string_view name) {
  if (name.empty()) return std::nullopt;
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = nullptr;
  // A number is named by its decimal digits alone: "01" names no numbered resource.
  const bool numbered =
      name.size() <= 5 && name[0] != '0' &&
      std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  // At most five digits get here, so stoul cannot overflow. "0" has a leading zero and is looked
  // up as a string.
  if (numbered) {
    const unsigned long id = std::stoul(std::string(name));
    // Five digits can still exceed 16 bits: 99999 would be cut to 34463 and find another resource.
    if (id > 0xFFFF) return std::nullopt;
    found = FindResourceW(module, MAKEINTRESOURCEW(id), ResourceTypeId(type));
  } else {
    // Resource names are compared without regard to case.
    const std::wstring wide(name.begin(), name.end());
    // Widening byte by byte is right for ASCII alone, so a name with other bytes counts as not
    // found.
    if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c >= 0x80; })) {
      return std::nullopt;
    }
    found = FindResourceW(module, wide.c_str(), ResourceTypeId(type));
  }
  if (found == nullptr) return std::nullopt;
  HGLOBAL loaded = LoadResource(module, found);
  if (loaded == nullptr) return std::nullopt;
  const auto* data = static_cast<const std::uint8_t*>(LockResource(loaded));
  if (data == nullptr) return std::nullopt;
  return std::span<const std::uint8_t>(data, SizeofResource(module, found));
}
