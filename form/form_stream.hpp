#pragma once
// The binary component stream: the signature "TPF0", then the root object. An object is its class
// name and its name (each a length byte and the bytes), its properties (name, then a tag byte and
// the value) ended by an empty name, then its child objects ended by an empty class name.
// Integers are little-endian.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "form/form_tree.hpp"

namespace form {

inline constexpr std::string_view kSignature = "TPF0";

// One tag byte in front of every value.
enum class ValueTag : std::uint8_t {
  kInt8 = 2,
  kInt16 = 3,
  kInt32 = 4,
  kIdent = 7,
  kFalse = 8,
  kTrue = 9,
  kString = 6,    // length byte, then the bytes
  kLString = 12,  // 32-bit length, then the bytes
  kInt64 = 19,
  kUtf8String = 20,  // 32-bit length, then UTF-8 bytes
};

// The one-sentence description of a fault at `offset` of a stream, naming the component (as
// "component Fern", "a TButton inside Form1", ...) and the property where there is one, its
// control characters escaped.
std::string DescribeStreamFault(std::string_view component, std::string_view property,
                                std::size_t offset, std::string_view problem);

// A stream that cannot be decoded; what() is a DescribeStreamFault sentence.
class StreamError : public std::runtime_error {
 public:
  StreamError(std::string_view component, std::string_view property, std::size_t offset,
              std::string_view problem)
      : std::runtime_error(DescribeStreamFault(component, property, offset, problem)),
        offset_(offset) {}
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

// The stream of `root`. Throws std::invalid_argument for what a stream cannot hold (an empty
// class name, a name longer than 255 bytes, nesting deeper than kMaxNesting).
std::vector<std::uint8_t> EncodeFormStream(const Object& root);

// Decodes a whole stream, recording every piece's byte offset. Every read is bounds-checked;
// nothing is allocated beyond the size of the input. Throws StreamError.
Object DecodeFormStream(std::span<const std::uint8_t> stream);

}  // namespace form
