#pragma once
// The human-readable source of a form description. One root object; each object is
//   Name: Class { Property = value ... child objects ... }
// with values 123, -4, "text", true, false or an identifier; '#' starts a comment to the end of
// the line. Properties come before the object's children.

#include <stdexcept>
#include <string>
#include <string_view>

#include "form/form_tree.hpp"

namespace form {

// A fault in the source text, with the 1-based line it was found on.
class TextError : public std::runtime_error {
 public:
  TextError(int line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message),
        line_(line),
        message_(message) {}
  int line() const { return line_; }
  // The fault without its line.
  const std::string& message() const { return message_; }

 private:
  int line_;
  std::string message_;
};

// Parses the whole text into its root object; throws TextError on the first fault.
Object ParseFormText(std::string_view text);

}  // namespace form
