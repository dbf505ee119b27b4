#pragma once
// An entry of a definition file: a named system of affine maps with their weights, in 2D or 3D,
// with the exact text it was read from.

#include <cstddef>
#include <string>
#include <vector>

namespace ifs {

enum class Dimensions { k2D, k3D };

// x' = linear[0][0]*x + linear[0][1]*y + linear[0][2]*z + translation[0], and so on for y' and z'.
// A 2D map uses only the top-left 2 x 2 of the matrix and the first two translations; the rest
// is zero.
struct AffineMap {
  long double linear[3][3];
  long double translation[3];
  long double weight;
  friend bool operator==(const AffineMap&, const AffineMap&) = default;
};

struct Entry {
  std::string name;
  Dimensions dimensions;
  std::vector<AffineMap> maps;  // in file order, at least one
  std::size_t line;             // the line of the name, counted from 1
  std::string source;           // from the first byte of the name to the closing brace
};

// How many numbers one map takes in the file: a b c d e f p, or a 3 x 3 matrix, a translation
// and p.
inline constexpr std::size_t NumbersPerMap(Dimensions dimensions) {
  return dimensions == Dimensions::k2D ? 7 : 13;
}

}  // namespace ifs
