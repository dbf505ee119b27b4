#pragma once
// Palette files written in a test: elements in the form the shared files use, 8 colours a line.

#include <cstdio>
#include <string>

namespace ifs::testing {

// 2048 hex digits: colour i is 00 then red i, green 255 - i, blue 0.
inline std::string RampData() {
  std::string data;
  for (int i = 0; i < 256; ++i) {
    char color[9];
    std::snprintf(color, sizeof color, "00%02x%02x00", i, 255 - i);
    data += color;
    if (i % 8 == 7) data += '\n';
  }
  return data;
}

inline std::string PaletteElement(const std::string& number, const std::string& name,
                                  const std::string& data = RampData()) {
  return "<palette number=\"" + number + "\" name=\"" + name + "\" data=\"" + data + "\"/>\n";
}

inline std::string PaletteFile(const std::string& elements) {
  return "<palettes>\n" + elements + "</palettes>\n";
}

}  // namespace ifs::testing
