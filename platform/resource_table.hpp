#pragma once
// The table of resources linked into an executable, made at build time by fern_embed_resources.
// Internal to the class layer; a build with native resources leaves it out.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/resources.hpp"

struct TResourceEntry {
  TResourceType type;
  std::string_view name;
  std::span<const std::uint8_t> data;
};

// Every entry of the table linked into this executable.
std::span<const TResourceEntry> EmbeddedResources();
