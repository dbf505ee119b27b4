/*
 * Parses the text form of an object tree by recursive descent with one token of lookahead. The
 * lexer skips blanks and # comments and makes tokens on demand; the parser holds the current one
 * and decides from it what comes next. Lexical and grammar errors both leave as TextError with a
 * line number. One set of object names is shared by the whole parse, so a parser serves a single
 * text. The tree records the lines its pieces came from.
 */
#include "form/form_text.hpp"

#include <cctype>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>

namespace form {
namespace {

enum class TokenKind { kName, kInteger, kString, kColon, kOpen, kClose, kEquals, kEnd };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;  // a name, or a string's decoded bytes
  std::int64_t integer = 0;
  int line = 0;
};

bool IsNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
// A dot is let through here because property names may hold one, as in Font.Size; CheckName
// refuses it for objects, classes and identifiers.
bool IsNamePart(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  Token Next() {
    SkipBlanks();
    // Taken after the blanks are skipped, so it is the line where the token starts. At the end of
    // the text the result is kEnd, however often Next is called.
    Token token{TokenKind::kEnd, {}, 0, line_};
    if (pos_ >= text_.size()) return token;
    const char c = text_[pos_];
    switch (c) {
      case ':':
        ++pos_;
        token.kind = TokenKind::kColon;
        return token;
      case '{':
        ++pos_;
        token.kind = TokenKind::kOpen;
        return token;
      case '}':
        ++pos_;
        token.kind = TokenKind::kClose;
        return token;
      case '=':
        ++pos_;
        token.kind = TokenKind::kEquals;
        return token;
      case '"':
        return LexString(token);
      default:
        break;
    }
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return LexInteger(token);
    if (IsNameStart(c)) {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && IsNamePart(text_[pos_])) ++pos_;
      token.kind = TokenKind::kName;
      token.text = std::string(text_.substr(start, pos_ - start));
      return token;
    }
    throw TextError(line_, "unexpected character " + Printable(c) + ".");
  }

 private:
  static std::string Printable(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7F) return std::string("'") + c + "'";
    static const char kHex[] = "0123456789ABCDEF";
    return std::string("0x") + kHex[u >> 4] + kHex[u & 15];
  }

  void SkipBlanks() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  Token LexInteger(Token token) {
    const bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    if (pos_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      throw TextError(line_, "a '-' must be followed by digits.");
    }
    // Accumulate the magnitude as unsigned so that the most negative integer fits too.
    const std::uint64_t limit =
        negative ? std::uint64_t{1} << 63 : std::uint64_t{std::numeric_limits<std::int64_t>::max()};
    std::uint64_t magnitude = 0;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      const unsigned digit = static_cast<unsigned>(text_[pos_] - '0');
      // Tests before multiplying, since the product could wrap. With the positive limit
      // 9223372036854775807 and magnitude 922337203685477580, a last digit 7 gives the bound
      // 922337203685477580 and passes, while 8 gives 922337203685477579 and throws. After a '-'
      // the limit is one higher, so 8 passes and 9 does not.
      if (magnitude > (limit - digit) / 10) {
        throw TextError(line_, "the integer does not fit in 64 bits.");
      }
      magnitude = magnitude * 10 + digit;
      ++pos_;
    }
    // Stops 12px or 1.5 from being read as a number followed by a stray token; punctuation may
    // follow directly, as in 12}.
    if (pos_ < text_.size() && IsNamePart(text_[pos_])) {
      throw TextError(
          line_, "an integer must be followed by a blank, not " + Printable(text_[pos_]) + ".");
    }
    token.kind = TokenKind::kInteger;
    // Negates in unsigned arithmetic, because the magnitude 2^63 has no positive signed
    // counterpart to negate. For 5, ~5 + 1 is the bit pattern of -5.
    token.integer =
        negative ? static_cast<std::int64_t>(~magnitude + 1) : static_cast<std::int64_t>(magnitude);
    return token;
  }

  // Decodes escapes as it goes, so the token's text holds the final bytes. Other characters are
  // copied as they stand, '#' included, because comments are skipped only between tokens.
  Token LexString(Token token) {
    ++pos_;  // the opening quote
    std::string value;
    while (true) {
      // A raw line break fails here, so a missing quote is reported at its own line instead of
      // swallowing the lines after it.
      if (pos_ >= text_.size() || text_[pos_] == '\n') {
        throw TextError(token.line, "the string is not closed on its line.");
      }
      const char c = text_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        value += c;
        continue;
      }
      if (pos_ >= text_.size()) throw TextError(line_, "the string is not closed on its line.");
      const char escaped = text_[pos_++];
      switch (escaped) {
        case '"':
          value += '"';
          break;
        case '\\':
          value += '\\';
          break;
        case 'n':
          value += '\n';
          break;
        case 't':
          value += '\t';
          break;
        case 'r':
          value += '\r';
          break;
        case 'x':
          // Takes exactly two digits, so \x414 is the byte 0x41 followed by the character 4.
          value += static_cast<char>(HexByte());
          break;
        default:
          throw TextError(line_, "unknown escape \\" + std::string(1, escaped) +
                                     " (use \\\", \\\\, \\n, \\t, \\r or \\xHH).");
      }
    }
    token.kind = TokenKind::kString;
    token.text = std::move(value);
    return token;
  }

  int HexByte() {
    int byte = 0;
    for (int i = 0; i < 2; ++i) {
      const char c = pos_ < text_.size() ? text_[pos_] : '\0';
      if (!std::isxdigit(static_cast<unsigned char>(c))) {
        throw TextError(line_, "\\x must be followed by two hexadecimal digits.");
      }
      byte = byte * 16 +
             (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
      ++pos_;
    }
    return byte;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

const char* Describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::kName:
      return "a name";
    case TokenKind::kInteger:
      return "an integer";
    case TokenKind::kString:
      return "a string";
    case TokenKind::kColon:
      return "':'";
    case TokenKind::kOpen:
      return "'{'";
    case TokenKind::kClose:
      return "'}'";
    case TokenKind::kEquals:
      return "'='";
    case TokenKind::kEnd:
      return "the end of the text";
  }
  return "?";
}

class Parser {
 public:
  // Reads the first token at once, since the parsing methods expect current_ to be filled; a
  // lexical error in it is thrown from the constructor.
  explicit Parser(std::string_view text) : lexer_(text) { Advance(); }

  Object ParseRoot() {
    Token name = Expect(TokenKind::kName, "the root object's name");
    Object root = ParseObject(std::move(name), 1);
    if (current_.kind != TokenKind::kEnd) {
      throw TextError(current_.line, std::string("expected the end of the text after the root "
                                                 "object, found ") +
                                         Describe(current_) + ".");
    }
    return root;
  }

 private:
  void Advance() { current_ = lexer_.Next(); }

  // On success current_ is already the token after the one returned, so callers can test it
  // straight away.
  Token Expect(TokenKind kind, const std::string& what) {
    if (current_.kind != kind) {
      throw TextError(current_.line, "expected " + what + ", found " + Describe(current_) + ".");
    }
    Token token = std::move(current_);
    Advance();
    return token;
  }

  static void CheckName(const Token& token, const char* what, bool dots_allowed) {
    if (token.text.size() > kMaxNameLength) {
      throw TextError(token.line, std::string(what) + " " + token.text.substr(0, 16) +
                                      "... is longer than 255 characters.");
    }
    if (!dots_allowed && token.text.find('.') != std::string::npos) {
      throw TextError(token.line,
                      std::string(what) + " " + token.text + " must not contain a '.'.");
    }
  }

  // `name` is the object's name, already read; the ':' comes next.
  Object ParseObject(Token name, int level) {
    // Tested on entry, before any child is descended into, so deep input fails with a message
    // instead of exhausting the stack. The root is level 1 and a child one more than its parent.
    if (level > kMaxNesting) {
      throw TextError(name.line,
                      "objects are nested more than " + std::to_string(kMaxNesting) + " deep.");
    }
    CheckName(name, "the object name", false);
    // The set spans the whole tree, not just siblings, so objects in different branches cannot
    // share a name. Letter case counts: Ok and OK are different names.
    if (!names_.insert(name.text).second) {
      throw TextError(name.line, "an object named " + name.text + " is already defined.");
    }
    Object object;
    object.name = std::move(name.text);
    object.name_origin.line = name.line;
    Expect(TokenKind::kColon, "':' and the class of " + object.name);
    Token class_name = Expect(TokenKind::kName, "the class of " + object.name);
    CheckName(class_name, "the class name", false);
    object.class_name = std::move(class_name.text);
    object.origin.line = class_name.line;
    Expect(TokenKind::kOpen, "'{' after the class of " + object.name);

    // Local to this object: two objects may set the same property, but one object may not set it
    // twice.
    std::set<std::string, std::less<>> property_names;
    while (current_.kind == TokenKind::kName) {
      // A property and a child both start with a name, so it is set aside and the token after it
      // decides: ':' makes it a child, '=' a property.
      Token item = std::move(current_);
      Advance();
      if (current_.kind == TokenKind::kColon) {
        object.children.push_back(ParseObject(std::move(item), level + 1));
        continue;
      }
      if (current_.kind != TokenKind::kEquals) {
        throw TextError(current_.line, "expected '=' after the property " + item.text +
                                           " or ':' after the object name " + item.text +
                                           ", found " + Describe(current_) + ".");
      }
      Advance();
      CheckName(item, "the property name", true);
      // The tree keeps properties and children in separate lists, which cannot record how the two
      // were interleaved, so a mixed order is refused.
      if (!object.children.empty()) {
        throw TextError(item.line, "the property " + item.text + " of " + object.name +
                                       " comes after its child objects; properties come first.");
      }
      if (!property_names.insert(item.text).second) {
        throw TextError(item.line,
                        "the property " + item.text + " of " + object.name + " is set twice.");
      }
      Property property;
      property.name = std::move(item.text);
      property.name_origin.line = item.line;
      // Taken before ParseValue consumes the token, as the value may be on a later line than the
      // name.
      property.value_origin.line = current_.line;
      property.value = ParseValue(property.name);
      object.properties.push_back(std::move(property));
    }
    if (current_.kind != TokenKind::kClose) {
      throw TextError(current_.line, "expected a property, an object or '}' closing " +
                                         object.name + ", found " + Describe(current_) + ".");
    }
    // Moves past the '}'; for the root this loads the token that ParseRoot compares with kEnd.
    Advance();
    return object;
  }

  Value ParseValue(const std::string& property) {
    Token token = std::move(current_);
    Advance();
    switch (token.kind) {
      case TokenKind::kInteger:
        return token.integer;
      case TokenKind::kString:
        return std::move(token.text);
      case TokenKind::kName:
        // Matched exactly, so True is not a boolean but an Identifier named True.
        if (token.text == "true") return true;
        if (token.text == "false") return false;
        CheckName(token, "the identifier", false);
        return Identifier{std::move(token.text)};
      default:
        throw TextError(token.line, "expected the value of " + property +
                                        " (an integer, a string, true, false or a name), found " +
                                        Describe(token) + ".");
    }
  }

  Lexer lexer_;
  Token current_;
  std::set<std::string, std::less<>> names_;
};

}  // namespace

Object ParseFormText(std::string_view text) {
  return Parser(text).ParseRoot();
}

}  // namespace form
