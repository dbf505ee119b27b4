#pragma once
// The bounds of what the library accepts from outside: a definition file and the pictures drawn
// from it. Anything beyond them is refused with an ifs::Error, never truncated.

#include <cstddef>
#include <cstdint>

namespace ifs {

inline constexpr std::size_t kMaxFileBytes = 16u << 20;  // a definition file, 16 MiB
inline constexpr std::size_t kMaxNameBytes = 128;        // an entry's name
inline constexpr std::size_t kMaxMaps = 4096;            // maps of one entry
inline constexpr std::size_t kMaxEntries = 65536;        // entries of one file

inline constexpr std::uint32_t kMaxSupersample = 8;           // samples a pixel along each axis
inline constexpr std::uint64_t kMaxSamples = 1ull << 28;      // samples of one picture
inline constexpr std::uint64_t kMaxColorPixels = 1ull << 26;  // pixels of a colour-by-map picture
inline constexpr double kMinGamma = 0.1;
inline constexpr double kMaxGamma = 10.0;
inline constexpr double kMinExposure = 0.01;
inline constexpr double kMaxExposure = 100.0;

}  // namespace ifs
