/*
 * Turns a value's index into words, so the cases must keep Value's order of alternatives.
 */
#include "form/form_tree.hpp"

namespace form {

const char* ValueKindName(const Value& value) {
  switch (value.index()) {
    case 0:
      return "an integer";
    case 1:
      return "a string";
    case 2:
      return "an identifier";
    default:
      return "a boolean";
  }
}

}  // namespace form
