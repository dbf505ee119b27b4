#pragma once
// The resources an executable carries: bytes looked up by type and name.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

enum class TResourceType { kRcData, kGroupIcon, kIcon, kManifest };

// The bytes of resource `name` of `type`, or nothing when the executable does not carry it.
// Names compare without regard to case; numbered resources are named by their decimal number.
std::optional<std::span<const std::uint8_t>> FindResourceData(TResourceType type,
                                                              std::string_view name);
