#include "ifs/definition_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_map>

#if defined(__GLIBC__)
#include <locale.h>
#endif

#include "base/shown_text.hpp"
#include "ifs/catalogue.hpp"
#include "ifs/error.hpp"
#include "ifs/limits.hpp"

namespace ifs {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool EndsName(char c) {
  return IsBlank(c) || IsControl(c) || c == '{' || c == '}' || c == '(' || c == ')' || c == ';' ||
         c == ',';
}
bool EndsNumber(char c) {
  return IsBlank(c) || c == ',' || c == ';' || c == '{' || c == '}';
}

// Only the decimal forms: strtold would also take hexadecimal, infinities and NaNs.
bool IsDecimalNumber(std::string_view token) {
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < token.size() && IsDigit(token[i])) ++i, ++digits;
  if (i < token.size() && token[i] == '.') {
    ++i;
    while (i < token.size() && IsDigit(token[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < token.size() && IsDigit(token[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == token.size();
}

// The nearest extended value, whatever numeric locale the program has set.
long double ReadDecimal(const std::string& token, bool& out_of_range) {
  errno = 0;
#if defined(__GLIBC__)
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  const long double value = strtold_l(token.c_str(), nullptr, c_locale);
#else
  const long double value = std::strtold(token.c_str(), nullptr);
#endif
  // An underflow still gives the nearest value (a subnormal or zero); only an overflow is lost.
  out_of_range = errno == ERANGE && std::fabs(value) > 1;
  return value;
}

std::string Shown(std::string_view token) {
  constexpr std::size_t kShownBytes = 40;
  if (token.size() > kShownBytes) return base::Printable(token.substr(0, kShownBytes)) + "...";
  return base::Printable(token);
}

class Parser {
 public:
  Parser(std::string_view text, std::string_view file_name)
      : text_(text), file_name_(base::Printable(file_name)) {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;  // a byte-order mark from an editor
  }

  std::vector<Entry> Entries() {
    // An entry's text is kept as text (a picture stores it), which holds no NUL byte; a file in
    // UTF-16 or a binary file is told so here rather than by a puzzling token.
    if (const std::size_t nul = text_.find('\0'); nul != std::string_view::npos) {
      Fail(LineOf(nul), "expected text, found a NUL byte");
    }
    std::vector<Entry> entries;
    // Names equal but for case would make the later entry one that no --name can pick.
    std::unordered_map<std::string, std::size_t> lines_of_names;
    for (SkipBlanks(); !AtEnd(); SkipBlanks()) {
      if (entries.size() == kMaxEntries) {
        Fail(line_, "the file has more than " + std::to_string(kMaxEntries) + " entries");
      }
      Entry entry = NextEntry();
      const auto [first, added] = lines_of_names.try_emplace(NameKey(entry.name), entry.line);
      if (!added) {
        Fail(entry.line, "the entry '" + entry.name + "' repeats the name of the entry at line " +
                             std::to_string(first->second));
      }
      entries.push_back(std::move(entry));
    }
    if (entries.empty()) Fail(line_, "expected an entry NAME { numbers }, found none");
    return entries;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }

  [[noreturn]] void Fail(std::size_t line, const std::string& message) const {
    throw Error(file_name_ + ":" + std::to_string(line) + ": " + message);
  }

  // Whether the byte at `at` ends a line: a line feed, or a carriage return not followed by one
  // (a CR LF pair ends its line at the LF), so that files of any system's line ends are counted
  // alike.
  bool EndsLine(std::size_t at) const {
    return text_[at] == '\n' ||
           (text_[at] == '\r' && (at + 1 == text_.size() || text_[at + 1] != '\n'));
  }
  std::size_t LineOf(std::size_t at) const {
    std::size_t line = 1;
    for (std::size_t i = 0; i < at; ++i) line += EndsLine(i);
    return line;
  }

  // Blanks and comments; with `commas`, commas too (they separate numbers).
  void SkipBlanks(bool commas = false) {
    while (!AtEnd()) {
      const char c = Peek();
      if (EndsLine(pos_)) {
        ++line_;
        ++pos_;
      } else if (IsBlank(c) || (commas && c == ',')) {
        ++pos_;
      } else if (c == ';') {
        while (!AtEnd() && Peek() != '\n' && Peek() != '\r') ++pos_;
      } else {
        return;
      }
    }
  }

  std::string_view Token(bool (*ends)(char)) {
    const std::size_t start = pos_;
    while (!AtEnd() && !ends(Peek())) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  std::string FoundHere() const {
    if (AtEnd()) return "the end of the file";
    std::size_t end = pos_ + 1;
    while (end < text_.size() && !IsBlank(text_[end]) && end - pos_ < 40) ++end;
    std::string found = "'";
    found += Shown(text_.substr(pos_, end - pos_));
    return found += "'";
  }

  Entry NextEntry() {
    Entry entry;
    const std::size_t start = pos_;
    entry.line = line_;
    const std::string_view name = Token(EndsName);
    if (name.empty()) Fail(line_, "expected an entry name, found " + FoundHere());
    if (name.size() > kMaxNameBytes) {
      Fail(line_, "the entry name '" + Shown(name) + "' is longer than " +
                      std::to_string(kMaxNameBytes) + " bytes");
    }
    if (!base::IsPrintable(name)) {
      Fail(line_, "the entry name '" + Shown(name) +
                      "' is not text: it holds a control character or a byte outside UTF-8");
    }
    // An editor's byte-order mark is dropped at the start of a file, so a name beginning with one
    // would not read back from the entry's own text.
    if (name.starts_with("\xEF\xBB\xBF")) {
      Fail(line_, "the entry name '" + Shown(name) + "' begins with a byte-order mark");
    }
    entry.name = std::string(name);
    const std::string quoted = "'" + entry.name + "'";
    SkipBlanks();
    entry.dimensions = Dimensions::k2D;
    if (!AtEnd() && Peek() == '(') {
      const std::string_view mark = text_.substr(pos_, 4);
      if (mark.size() != 4 || (mark[1] != '3') || (mark[2] != 'd' && mark[2] != 'D') ||
          mark[3] != ')') {
        Fail(line_,
             "expected '(3D)' or '{' after the entry name " + quoted + ", found " + FoundHere());
      }
      entry.dimensions = Dimensions::k3D;
      pos_ += 4;
      SkipBlanks();
    }
    if (AtEnd() || Peek() != '{') {
      Fail(line_, "expected '{' after the entry name " + quoted + ", found " + FoundHere());
    }
    ++pos_;

    const std::size_t per_map = NumbersPerMap(entry.dimensions);
    std::vector<long double> numbers;
    for (SkipBlanks(true); !AtEnd() && Peek() != '}'; SkipBlanks(true)) {
      const std::size_t token_line = line_;
      const std::string_view token = Token(EndsNumber);
      if (token.empty()) Fail(line_, "expected a number or '}', found " + FoundHere());
      bool out_of_range = false;
      if (!IsDecimalNumber(token)) {
        // A missing '}' shows as the next entry's name where a number should be.
        SkipBlanks();
        if (!AtEnd() && (Peek() == '{' || Peek() == '(')) {
          Fail(entry.line, "the entry " + quoted + " is not closed: expected '}' before '" +
                               Shown(token) + "' on line " + std::to_string(token_line));
        }
        Fail(token_line,
             "expected a number in the entry " + quoted + ", found '" + Shown(token) + "'");
      }
      numbers.push_back(ReadDecimal(std::string(token), out_of_range));
      if (out_of_range) {
        Fail(token_line,
             "the number '" + Shown(token) + "' in the entry " + quoted + " is out of range");
      }
      if (numbers.size() > kMaxMaps * per_map) {
        Fail(entry.line,
             "the entry " + quoted + " has more than " + std::to_string(kMaxMaps) + " maps");
      }
    }
    if (AtEnd()) Fail(entry.line, "the entry " + quoted + " is not closed: expected '}'");
    ++pos_;

    const std::string per_map_text =
        std::to_string(per_map) + (entry.dimensions == Dimensions::k2D
                                       ? " (a b c d e f p)"
                                       : " (3 x 3 matrix, translation, p)");
    if (numbers.empty()) {
      Fail(entry.line,
           "the entry " + quoted + " is empty: expected maps of " + per_map_text + " numbers");
    }
    if (numbers.size() % per_map != 0) {
      Fail(entry.line, "the entry " + quoted + " has " + std::to_string(numbers.size()) +
                           " numbers: expected a multiple of " + per_map_text);
    }
    entry.maps = MapList(entry.dimensions);
    entry.maps.Append(numbers);
    entry.source = std::string(text_.substr(start, pos_ - start));
    return entry;
  }

  std::string_view text_;
  std::string file_name_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

}  // namespace

std::vector<Entry> ParseDefinitionFile(std::string_view text, std::string_view file_name) {
  if (text.size() > kMaxFileBytes) {
    throw Error(base::Printable(file_name) + ": the file is larger than " +
                std::to_string(kMaxFileBytes) + " bytes");
  }
  return Parser(text, file_name).Entries();
}

}  // namespace ifs
