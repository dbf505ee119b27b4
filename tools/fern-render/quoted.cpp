/*
 * Marks quotes and backslashes before control bytes are escaped, so the backslashes of \xHH are
 * not doubled.
 */
#include "tools/fern-render/quoted.hpp"

#include "form/control_escape.hpp"

namespace fern_render {

std::string Quoted(std::string_view text) {
  std::string marked;
  marked.reserve(text.size());
  for (const char c : text) {
    if (c == '"' || c == '\\') marked += '\\';
    marked += c;
  }
  return "\"" + form::EscapeControlCharacters(marked) + "\"";
}

}  // namespace fern_render
