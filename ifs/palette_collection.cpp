/*
 * Reads a palette file, written in a small strict form of XML, into gradients, and throws an Error
 * naming the file and line at the first syntax it does not accept. ReadPaletteFile loads the bytes
 * up to a limit and hands them to ParsePaletteFile, which runs a Parser once over the text. The
 * parser checks the whole text first, then moves one cursor forward through the root element, its
 * palettes and their attributes, keeping a line count in step. Two tables shared across the
 * palettes catch repeated numbers and names. ListPalettes turns gradients back into lines of text.
 */
#include "ifs/palette_collection.hpp"

#include <cstring>
#include <optional>
#include <unordered_map>

#include "base/bounded_file.hpp"
#include "base/case_fold.hpp"
#include "base/shown_text.hpp"
#include "ifs/catalogue.hpp"
#include "ifs/error.hpp"

namespace ifs {
namespace {

// Eight digits to a colour, so that in ReadColors digits / 8 is the index of the colour and digits
// % 8 the place within it.
constexpr std::size_t kHexDigits = 8 * kGradientColors;

// XML's white space: nothing else may stand between its tokens.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Gives -1 for a character that is no hex digit, as 0 is a digit's value; ReadColors tests for a
// negative result.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}
bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The cut is made on the raw bytes, before escaping: a token of 41 bytes shows its first 40 and
// then "...".
std::string Shown(std::string_view token) {
  constexpr std::size_t kShownBytes = 40;
  if (token.size() > kShownBytes) return base::Printable(token.substr(0, kShownBytes)) + "...";
  return base::Printable(token);
}

// Built in place: "'" + text + "'" draws a false -Wrestrict from GCC 12.
std::string InQuotes(std::string text) {
  text.insert(text.begin(), '\'');
  text += '\'';
  return text;
}

// The character at the start of `text` (one UTF-8 sequence, or one byte), for a message.
std::string ShownCharacter(std::string_view text) {
  // A length of 0 means that no valid sequence starts here, and the single byte is shown instead.
  const std::size_t length = base::Utf8SequenceLength(text);
  return InQuotes(base::Printable(text.substr(0, length == 0 ? 1 : length)));
}

// The order must match kAttributeNames: NextAttributeName casts an index among the names to an
// Attribute, and NextGradient and ReadValue cast it back to index the names and `seen`.
enum class Attribute { kNumber, kName, kData };
constexpr const char* kAttributeNames[] = {"number", "name", "data"};

// Holds a view of the text, which the caller must keep alive, and serves a single pass: Gradients
// sets neither the cursor nor the tables back. Tokens given to Take must contain no line end,
// because Take does not count them in line_.
class Parser {
 public:
  Parser(std::string_view text, std::string_view file_name)
      : text_(text), file_name_(base::Printable(file_name)) {}

  std::vector<Gradient> Gradients() {
    CheckText();
    // CheckText lets the byte order mark through as an ordinary UTF-8 character, so its three
    // bytes are stepped over here; otherwise neither the declaration nor the root would be found
    // at the cursor.
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    SkipDeclaration();
    SkipMisc();
    if (!TakeTag("<palettes")) Fail(line_, "expected <palettes>, found " + FoundHere());
    // Kept because line_ moves on: messages about an empty or unclosed root point back to where it
    // opened.
    const std::size_t root_line = line_;
    SkipSpaces();
    if (Take("/>")) Fail(root_line, "expected <palette> elements in <palettes>, found none");
    if (!Take(">")) Fail(line_, "expected '>' to end <palettes, found " + FoundHere());
    std::vector<Gradient> gradients;
    for (;;) {
      SkipMisc();
      if (AtEnd()) {
        Fail(line_, "expected </palettes> to close the <palettes> of line " +
                        std::to_string(root_line) + ", found the end of the file");
      }
      if (TakeTag("</palettes")) break;
      if (!StartsTag("<palette")) {
        Fail(line_, "expected <palette or </palettes>, found " + FoundHere());
      }
      // Tested before the next palette is parsed, so exactly kMaxPalettes are accepted and one
      // more is refused unread.
      if (gradients.size() == kMaxPalettes) {
        Fail(line_, "expected at most " + std::to_string(kMaxPalettes) + " palettes, found more");
      }
      gradients.push_back(NextGradient());
    }
    SkipSpaces();
    if (!Take(">")) Fail(line_, "expected '>' to end </palettes, found " + FoundHere());
    // <palettes></palettes> gets past the earlier test for "/>" and is refused here with the same
    // message.
    if (gradients.empty()) {
      Fail(root_line, "expected <palette> elements in <palettes>, found none");
    }
    SkipMisc();
    if (!AtEnd()) {
      Fail(line_, "expected the end of the file after </palettes>, found " + FoundHere());
    }
    return gradients;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  // substr throws if pos_ is past the end, so the cursor may move only over bytes already known to
  // be there.
  std::string_view Rest() const { return text_.substr(pos_); }

  // Being noreturn, it lets callers go on as if their check had passed, and lets NextAttributeName
  // end without a return.
  [[noreturn]] void Fail(std::size_t line, const std::string& message) const {
    throw Error(file_name_ + ":" + std::to_string(line) + ": " + message);
  }

  // XML allows no control character but tab and line ends, and this form is UTF-8; checked
  // first, so that everything after can take the text as characters.
  void CheckText() const {
    // A count of its own: line_ must still be 1 when the parsing proper begins.
    std::size_t line = 1;
    for (std::size_t at = 0; at < text_.size();) {
      const auto byte = static_cast<unsigned char>(text_[at]);
      if (byte == '\n') ++line;
      if (byte == 0) Fail(line, "expected text, found a NUL byte");
      if (byte < 0x20 && !IsSpace(text_[at])) {
        Fail(line,
             "expected text, found the control character " + base::Printable(text_.substr(at, 1)));
      }
      if (byte < 0x80) {
        ++at;
        continue;
      }
      // Stepping over a whole sequence keeps its later bytes from being tested as if they began a
      // character.
      const std::size_t length = base::Utf8SequenceLength(text_.substr(at));
      if (length == 0) {
        Fail(line, "expected UTF-8 text, found the byte " + base::Printable(text_.substr(at, 1)));
      }
      at += length;
    }
  }

  bool Take(std::string_view token) {
    if (!Rest().starts_with(token)) return false;
    pos_ += token.size();
    return true;
  }

  // `name` as the whole name of a tag, not the start of a longer one (<palette, not <palettes).
  bool StartsTag(std::string_view name) const {
    // The end of the text also ends a name, and testing for it first keeps the index in range.
    return Rest().starts_with(name) &&
           (pos_ + name.size() == text_.size() || !IsNameChar(text_[pos_ + name.size()]));
  }
  bool TakeTag(std::string_view name) {
    if (!StartsTag(name)) return false;
    pos_ += name.size();
    return true;
  }

  // Returns whether it moved, by which NextGradient demands space before an attribute:
  // number="1"name="x" is refused.
  bool SkipSpaces() {
    const std::size_t start = pos_;
    while (!AtEnd() && IsSpace(text_[pos_])) {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
    return pos_ > start;
  }

  // Moves past `length` bytes, counting the line ends among them.
  void Advance(std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      if (text_[pos_ + i] == '\n') ++line_;
    }
    pos_ += length;
  }

  // White space and comments, where XML allows them between elements.
  void SkipMisc() {
    for (SkipSpaces(); Rest().starts_with("<!--"); SkipSpaces()) {
      const std::size_t comment_line = line_;
      // Past the opening first, so that its own two dashes are not found as the closing ones.
      pos_ += 4;
      const std::size_t dashes = Rest().find("--");
      if (dashes == std::string_view::npos) {
        Advance(Rest().size());
        Fail(line_, "expected '-->' to close the comment of line " + std::to_string(comment_line) +
                        ", found the end of the file");
      }
      Advance(dashes);
      // The first "--" must begin "-->": <!-- a --> passes, while <!-- a -- b --> fails at the
      // middle pair.
      if (!Take("-->")) Fail(line_, "expected no '--' inside a comment, found one");
    }
  }

  void SkipDeclaration() {
    // The space is required so that a longer name, such as <?xml-stylesheet, is not taken for the
    // declaration. What the declaration says is skipped without being looked at.
    if (!Rest().starts_with("<?xml") || Rest().size() < 6 || !IsSpace(Rest()[5])) return;
    const std::size_t declaration_line = line_;
    const std::size_t end = Rest().find("?>");
    if (end == std::string_view::npos) {
      Advance(Rest().size());
      Fail(line_, "expected '?>' to close the XML declaration of line " +
                      std::to_string(declaration_line) + ", found the end of the file");
    }
    Advance(end + 2);
  }

  std::string FoundHere() const {
    if (AtEnd()) return "the end of the file";
    // Starts one past the cursor, so that a '<' standing there is shown too. The limit of 40 bytes
    // is also that of Shown, so no "..." is added.
    std::size_t end = pos_ + 1;
    while (end < text_.size() && !IsSpace(text_[end]) && text_[end] != '<' && end - pos_ < 40) {
      ++end;
    }
    return InQuotes(Shown(text_.substr(pos_, end - pos_)));
  }

  // The caller has already matched <palette at the cursor, so its name is stepped over unchecked.
  // The three attributes may come in any order, each exactly once.
  Gradient NextGradient() {
    Gradient gradient;
    gradient.line = line_;
    pos_ += std::strlen("<palette");
    bool seen[3] = {false, false, false};
    for (;;) {
      const bool spaced = SkipSpaces();
      if (Take("/>")) break;
      if (Take(">")) {
        // The same element written with an end tag: nothing but space and comments inside.
        SkipMisc();
        if (!TakeTag("</palette")) {
          Fail(line_, "expected </palette> to close the <palette of line " +
                          std::to_string(gradient.line) + ", found " + FoundHere());
        }
        SkipSpaces();
        if (!Take(">")) Fail(line_, "expected '>' to end </palette, found " + FoundHere());
        break;
      }
      if (AtEnd() || text_[pos_] == '<') {
        Fail(line_, "expected '/>' to close the <palette of line " + std::to_string(gradient.line) +
                        ", found " + FoundHere());
      }
      // The test for a name's first character also guarantees that NextAttributeName finds at
      // least one character.
      if (!spaced || !IsNameStart(text_[pos_])) {
        Fail(line_, "expected an attribute or '/>' in <palette, found " + FoundHere());
      }
      const Attribute attribute = NextAttributeName();
      const auto index = static_cast<std::size_t>(attribute);
      // Refused before its value is read, so a second attribute never overwrites what the first
      // one stored.
      if (seen[index]) {
        Fail(line_, std::string("expected one ") + kAttributeNames[index] +
                        " attribute in <palette, found a second");
      }
      seen[index] = true;
      ReadValue(attribute, gradient);
    }
    // A missing attribute is reported on the line where the element opened, since line_ may by now
    // be far below it.
    for (std::size_t i = 0; i < 3; ++i) {
      if (!seen[i]) {
        Fail(gradient.line, std::string("expected a ") + kAttributeNames[i] +
                                " attribute in <palette, found none");
      }
    }
    return gradient;
  }

  Attribute NextAttributeName() {
    const std::size_t start = pos_;
    while (!AtEnd() && IsNameChar(text_[pos_])) ++pos_;
    const std::string_view name = text_.substr(start, pos_ - start);
    for (std::size_t i = 0; i < 3; ++i) {
      if (name == kAttributeNames[i]) return static_cast<Attribute>(i);
    }
    Fail(line_, "expected the attribute number, name or data, found '" + Shown(name) + "'");
  }

  // `= "value"` after an attribute's name, the value read into `gradient`.
  void ReadValue(Attribute attribute, Gradient& gradient) {
    const char* name = kAttributeNames[static_cast<std::size_t>(attribute)];
    const std::size_t name_line = line_;
    SkipSpaces();
    if (!Take("="))
      Fail(line_, std::string("expected '=' after ") + name + ", found " + FoundHere());
    SkipSpaces();
    if (AtEnd() || (text_[pos_] != '"' && text_[pos_] != '\'')) {
      Fail(line_, std::string("expected a quoted value for ") + name + ", found " + FoundHere());
    }
    const char quote = text_[pos_++];
    // A value may span lines. ReadColors counts on from this line to place a bad digit, but
    // reports a wrong total, which belongs to no one line of the data, at name_line.
    const std::size_t value_line = line_;
    const std::size_t start = pos_;
    // XML allows no '<' in a value, so an unclosed quote stops at the next tag.
    while (!AtEnd() && text_[pos_] != quote && text_[pos_] != '<') {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
    const std::string_view value = text_.substr(start, pos_ - start);
    if (AtEnd() || text_[pos_] != quote) {
      Fail(line_,
           std::string("expected the closing ") + quote + " of " + name + ", found " + FoundHere());
    }
    ++pos_;
    switch (attribute) {
      case Attribute::kNumber:
        return ReadNumber(value, value_line, gradient);
      case Attribute::kName:
        return ReadName(value, value_line, gradient);
      case Attribute::kData:
        return ReadColors(value, value_line, name_line, gradient);
    }
  }

  void ReadNumber(std::string_view value, std::size_t line, Gradient& gradient) {
    std::uint64_t number = 0;
    bool valid = !value.empty();
    for (const char c : value) {
      if (c < '0' || c > '9') {
        valid = false;
        break;
      }
      // Stopping at the first digit that passes the limit keeps the number from overflowing,
      // however many digits follow. Leading zeros are accepted, so 007 is read as 7 and clashes
      // with a palette numbered 7.
      number = number * 10 + static_cast<std::uint64_t>(c - '0');
      if (number > kMaxPaletteNumber) {
        valid = false;
        break;
      }
    }
    if (!valid) {
      Fail(line, "expected a number from 0 to " + std::to_string(kMaxPaletteNumber) + ", found '" +
                     Shown(value) + "'");
    }
    gradient.number = static_cast<std::uint32_t>(number);
    // emplace leaves an existing entry alone, so on a clash `first` still holds the line of the
    // earlier palette for the message.
    const auto [first, added] = lines_of_numbers_.emplace(gradient.number, gradient.line);
    if (!added) {
      Fail(line, "expected a number of its own, found " + std::to_string(number) +
                     ", the number of the palette of line " + std::to_string(first->second));
    }
  }

  void ReadName(std::string_view value, std::size_t line, Gradient& gradient) {
    if (value.empty()) Fail(line, "expected a name, found an empty one");
    if (value.size() > kMaxPaletteNameBytes) {
      Fail(line, "expected a name of at most " + std::to_string(kMaxPaletteNameBytes) +
                     " bytes, found one of " + std::to_string(value.size()));
    }
    // Entity references would let a name hold what it may not; none of these files needs one.
    if (value.find('&') != std::string_view::npos) {
      Fail(line, "expected a name without '&', found '" + Shown(value) + "'");
    }
    if (!base::IsPrintable(value)) {
      Fail(line, "expected a name of printable characters, found '" + Shown(value) + "'");
    }
    gradient.name = value;
    // The name for palettes without one may repeat, so it is kept out of the table. Other names
    // must be unique, and a lookup by name relies on that to settle on one palette.
    if (SamePaletteName(value, kUnnamedPalette)) return;
    const auto [first, added] = lines_of_names_.emplace(NameKey(value), gradient.line);
    if (!added) {
      Fail(line, "expected a name of its own, found '" + Shown(value) +
                     "', the name of the palette of line " + std::to_string(first->second));
    }
  }

  void ReadColors(std::string_view value, std::size_t line, std::size_t name_line,
                  Gradient& gradient) const {
    std::size_t digits = 0;
    for (std::size_t at = 0; at < value.size(); ++at) {
      const char c = value[at];
      if (c == '\n') ++line;
      if (IsSpace(c)) continue;
      const int digit = HexValue(c);
      if (digit < 0) {
        Fail(line, "expected a hex digit in data, found " + ShownCharacter(value.substr(at)));
      }
      // Digits beyond the last colour are counted but not stored: the index stays in range, and
      // the message below can still give the full count.
      if (digits < kHexDigits) {
        // Digits 0 and 1 of a colour are ignored; 2 to 7 are red, green and blue.
        const std::size_t place = digits % 8;
        if (place >= 2) {
          Rgb& color = gradient.colors[digits / 8];
          std::uint8_t& channel = place < 4 ? color.r : place < 6 ? color.g : color.b;
          // Each digit moves the one before it up four bits: for 00FF8040 red goes 15, 255, green
          // 8, 128 and blue 4, 64. Two digits fill the channel, so whatever it held before is
          // shifted out.
          channel = static_cast<std::uint8_t>(channel << 4 | digit);
        }
      }
      ++digits;
    }
    if (digits != kHexDigits) {
      Fail(name_line, "expected " + std::to_string(kHexDigits) + " hex digits in data, found " +
                          std::to_string(digits));
    }
  }

  std::string_view text_;
  // Escaped once, when the parser is built, so that Fail can put it into messages as it is.
  std::string file_name_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  // From each number, and below from each name's key, to the line of the palette that had it
  // first.
  std::unordered_map<std::uint32_t, std::size_t> lines_of_numbers_;
  std::unordered_map<std::string, std::size_t> lines_of_names_;
};

}  // namespace

// Shared by ReadName, to recognise the unnamed palettes, and by the lookup of a palette by name,
// so that both ignore case alike.
bool SamePaletteName(std::string_view a, std::string_view b) {
  return base::EqualIgnoringCase(a, b);
}

std::vector<Gradient> ParsePaletteFile(std::string_view text, std::string_view file_name) {
  return Parser(text, file_name).Gradients();
}

std::vector<Gradient> ReadPaletteFile(const std::filesystem::path& path, std::string_view what) {
  base::FileContent content = base::ReadFileAtMost(path.string(), kMaxPaletteFileBytes);
  // An unreadable file gives ReadError, which the callers that choose a palette catch to add
  // advice; a file too large or malformed gives a plain Error. `what` appears in the message of
  // the first alone.
  if (content.error != 0) {
    throw ReadError("cannot read " + std::string(what) + " " + base::Printable(path.string()) +
                    ": " + std::strerror(content.error));
  }
  if (content.too_large) {
    throw Error(base::Printable(path.string()) + ": the file is larger than " +
                std::to_string(kMaxPaletteFileBytes) + " bytes");
  }
  return ParsePaletteFile(content.bytes, path.string());
}

// Gives a number, a tab and a name per line, in the order of `gradients`, and an empty string for
// none. Names are not escaped here; those that come from the parser have passed base::IsPrintable.
std::string ListPalettes(std::span<const Gradient> gradients) {
  std::string list;
  for (const Gradient& gradient : gradients) {
    list += std::to_string(gradient.number) + "\t" + gradient.name + "\n";
  }
  return list;
}

}  // namespace ifs
