/*
 * Converts between whole maps and the flat run of numbers a MapList keeps, with one layout for
 * both directions, so that a map pushed in can be rebuilt by its index.
 */
#include "ifs/entry.hpp"

namespace ifs {

AffineMap MapList::operator[](std::size_t index) const {
  // The index is not checked and must be below size(); in 3D, index 2 starts at number 26.
  const long double* n = numbers_.data() + index * NumbersPerMap(dimensions_);
  // Zeroed first, since the 2D branch fills only part of it.
  AffineMap map{};
  if (dimensions_ == Dimensions::k2D) {
    map.linear[0][0] = n[0];
    map.linear[0][1] = n[1];
    map.linear[1][0] = n[2];
    map.linear[1][1] = n[3];
    map.translation[0] = n[4];
    map.translation[1] = n[5];
    map.weight = n[6];
    return map;
  }
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) map.linear[row][column] = n[row * 3 + column];
    map.translation[row] = n[9 + row];
  }
  map.weight = n[12];
  return map;
}

void MapList::push_back(const AffineMap& map) {
  if (dimensions_ == Dimensions::k2D) {
    // The z parts are not stored, so they read back as zero whatever they held.
    const long double n[] = {map.linear[0][0], map.linear[0][1],   map.linear[1][0],
                             map.linear[1][1], map.translation[0], map.translation[1],
                             map.weight};
    return Append(n);
  }
  long double n[13];
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) n[row * 3 + column] = map.linear[row][column];
    n[9 + row] = map.translation[row];
  }
  n[12] = map.weight;
  Append(n);
}

}  // namespace ifs
