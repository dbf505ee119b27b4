/*
 * Parses option values from text and formats doubles back into it. Each reader returns an empty
 * optional unless the whole text is a valid value. The list and colour readers cut the text at its
 * commas and pass the parts to the single-number readers, so one bad part refuses the whole.
 */
#include "render/option_values.hpp"

#include <charconv>
#include <cmath>

namespace render {

namespace {

// Keeps empty parts: "1,,2" gives three and an empty text gives one, so a stray comma is caught by
// the count or by the number reader.
std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t low,
                                         std::uint64_t high) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  // Overflow of 64 bits comes back as an error, and a stop before the end means trailing text, as
  // in "12px".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<double> DecimalNumber(std::string_view text) {
  // One sign at most: a plus is dropped (the conversion takes only a minus), and one before a
  // minus is no number.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  // The conversion itself would take "inf" and "nan"; the character set keeps them out.
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "1.5e" passes the character set, but the conversion stops before the e.
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::vector<double>> DecimalNumbers(std::string_view text, std::size_t count) {
  const std::vector<std::string_view> parts = Split(text);
  if (parts.size() != count) return std::nullopt;
  std::vector<double> numbers;
  for (const std::string_view part : parts) {
    const std::optional<double> number = DecimalNumber(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  return numbers;
}

std::optional<ifs::Rgb> ColorValue(std::string_view text) {
  const std::vector<std::string_view> parts = Split(text);
  if (parts.size() != 3) return std::nullopt;
  std::uint8_t channels[3];
  for (int i = 0; i < 3; ++i) {
    const auto n = WholeNumber(parts[i], 0, 255);
    if (!n) return std::nullopt;
    channels[i] = static_cast<std::uint8_t>(*n);
  }
  return ifs::Rgb{channels[0], channels[1], channels[2]};
}

std::string NumberText(double value) {
  // The shortest form of a double takes at most 24 characters, so it fits.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return {text, result.ptr};
}

}  // namespace render
