#pragma once
// A form description as a tree of objects, the common ground of its text source and its binary
// component stream.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace form {

// A bare name as a value: a method bound to an event, or an enumeration value.
struct Identifier {
  std::string name;
  friend bool operator==(const Identifier&, const Identifier&) = default;
};
// Integers, strings, identifiers and booleans: the value kinds a description stores.
using Value = std::variant<std::int64_t, std::string, Identifier, bool>;

// Where a piece came from: its line in the text, or its byte offset in a stream.
struct Origin {
  int line = 0;
  std::size_t offset = 0;
};

struct Property {
  std::string name;
  Value value;
  Origin name_origin;
  Origin value_origin;
};

struct Object {
  std::string class_name;
  std::string name;
  std::vector<Property> properties;
  std::vector<Object> children;
  Origin origin;       // of the class name
  Origin name_origin;  // of the object's name
};

// Limits shared by the text and the stream, so that whatever one holds the other can hold.
inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr int kMaxNesting = 32;  // the root object is level 1

// "an integer", "a string", ...: the kind of a value in words, for messages.
const char* ValueKindName(const Value& value);

}  // namespace form
