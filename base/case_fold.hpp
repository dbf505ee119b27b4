#pragma once
// Text compared without regard to case: Unicode simple case folding (one character to one
// character; no expansion such as ß to ss, no Turkic dotted I), applied to each character of
// well-formed UTF-8, every byte outside well-formed UTF-8 kept as it is.

#include <string>
#include <string_view>

namespace base {

// `utf8` with each character folded.
std::string FoldCase(std::string_view utf8);

// Whether FoldCase(a) == FoldCase(b), without building either.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace base
