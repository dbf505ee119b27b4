#pragma once
// An entry of a definition file: a named system of affine maps with their weights, in 2D or 3D,
// with the exact text it was read from.

#include <cstddef>
#include <iterator>
#include <span>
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

// How many numbers one map takes in the file: a b c d e f p, or a 3 x 3 matrix, a translation
// and p.
inline constexpr std::size_t NumbersPerMap(Dimensions dimensions) {
  return dimensions == Dimensions::k2D ? 7 : 13;
}

// The maps of an entry, kept as the numbers the file gives, so that a file of many small maps
// takes little more memory than its text: a map is made whole only when it is asked for.
class MapList {
 public:
  class Iterator {
   public:
    using value_type = AffineMap;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const MapList* list, std::size_t index) : list_(list), index_(index) {}
    AffineMap operator*() const { return (*list_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }

   private:
    const MapList* list_ = nullptr;
    std::size_t index_ = 0;
  };

  explicit MapList(Dimensions dimensions = Dimensions::k2D) : dimensions_(dimensions) {}

  // Adds the map of the next NumbersPerMap numbers, in the file's order.
  void Append(std::span<const long double> numbers) {
    numbers_.insert(numbers_.end(), numbers.begin(), numbers.end());
  }
  // Adds `map` as its numbers, as the file would give them.
  void push_back(const AffineMap& map);

  std::size_t size() const { return numbers_.size() / NumbersPerMap(dimensions_); }
  bool empty() const { return numbers_.empty(); }
  AffineMap operator[](std::size_t index) const;
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

  friend bool operator==(const MapList&, const MapList&) = default;

 private:
  Dimensions dimensions_;
  std::vector<long double> numbers_;
};

struct Entry {
  std::string name;
  Dimensions dimensions;
  MapList maps;        // in file order, at least one
  std::size_t line;    // the line of the name, counted from 1
  std::string source;  // from the first byte of the name to the closing brace
};

}  // namespace ifs
