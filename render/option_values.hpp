#pragma once
// The values a command line gives, read strictly: a whole number in decimal digits only, a finite
// decimal number, a colour, a list of numbers separated by commas; and a double written back in
// its shortest form that reads as the same double.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ifs/rgb.hpp"

namespace render {

// A decimal number from `low` to `high`, digits only: no sign, no spaces, no other base.
std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t low,
                                         std::uint64_t high);

// A finite decimal number: digits with an optional sign, point and exponent; no hexadecimal,
// infinity or NaN.
std::optional<double> DecimalNumber(std::string_view text);

// Exactly `count` finite decimal numbers separated by commas.
std::optional<std::vector<double>> DecimalNumbers(std::string_view text, std::size_t count);

// R,G,B: three whole numbers from 0 to 255.
std::optional<ifs::Rgb> ColorValue(std::string_view text);

// The shortest decimal form that reads back as the same double.
std::string NumberText(double value);

}  // namespace render
