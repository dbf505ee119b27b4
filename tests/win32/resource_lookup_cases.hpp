#pragma once
// Resource look-ups whose answers must agree between the executable's resource table on Linux
// and its Windows resources: one line per case, "<case> <size> <digest>" or "<case> none".

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/resources.hpp"

namespace lookup_cases {

struct Case {
  TResourceType type;
  const char* name;
};

// The group icon's bytes differ by nature (a file directory on Linux, a resource directory on
// Windows), so for it only whether it is found is compared.
inline constexpr Case kCases[] = {
    {TResourceType::kRcData, "TFORM1"},
    {TResourceType::kRcData, "tform1"},
    {TResourceType::kRcData, "TForm1"},
    {TResourceType::kRcData, "TFORM2"},
    {TResourceType::kRcData, ""},
    {TResourceType::kRcData, "1"},
    {TResourceType::kManifest, "1"},
    {TResourceType::kManifest, "01"},
    {TResourceType::kManifest, "2"},
    {TResourceType::kManifest, "65537"},
    {TResourceType::kManifest, "TFORM1"},
    {TResourceType::kGroupIcon, "MAINICON"},
    {TResourceType::kGroupIcon, "mainicon"},
    {TResourceType::kGroupIcon, "TFORM1"},
};

inline std::string Report() {
  std::string report;
  int index = 0;
  for (const Case& c : kCases) {
    char line[96];
    const auto data = FindResourceData(c.type, c.name);
    if (!data) {
      std::snprintf(line, sizeof line, "%d none\n", index++);
    } else if (c.type == TResourceType::kGroupIcon) {
      std::snprintf(line, sizeof line, "%d found\n", index++);
    } else {
      std::uint64_t digest = 1469598103934665603u;
      for (std::uint8_t b : *data) digest = (digest ^ b) * 1099511628211u;
      std::snprintf(line, sizeof line, "%d %zu %016llx\n", index++, data->size(),
                    static_cast<unsigned long long>(digest));
    }
    report += line;
  }
  return report;
}

}  // namespace lookup_cases
