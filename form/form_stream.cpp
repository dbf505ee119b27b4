/*
 * Turns an object tree into the binary component stream and back. Encoding appends to one growing
 * byte vector while walking the tree depth first; decoding moves a single position forward over
 * the input in the same order, so the two must change together. Both count nesting from 1 at the
 * root and refuse a level above kMaxNesting, which bounds their recursion. Failures leave by
 * exception: std::invalid_argument for a tree the format cannot hold, StreamError with an offset
 * for bytes that cannot be decoded.
 */
#include "form/form_stream.hpp"

#include <limits>
#include <utility>

#include "base/shown_text.hpp"

namespace form {

std::string DescribeStreamFault(std::string_view component, std::string_view property,
                                std::size_t offset, std::string_view problem) {
  std::string sentence = "Error reading ";
  if (!property.empty()) {
    sentence += "property ";
    sentence += property;
    sentence += " of ";
  }
  sentence += component;
  sentence += " at byte offset " + std::to_string(offset) + ": ";
  sentence += problem;
  sentence += '.';
  // Names come from the stream's bytes, which may hold anything.
  return base::EscapeControls(sentence);
}

namespace {

// ---- encoding ----

class Writer {
 public:
  std::vector<std::uint8_t> bytes;

  void Byte(std::uint8_t b) { bytes.push_back(b); }
  // Shifting takes the low byte first whatever the machine's own byte order: 0x1234 in two bytes
  // becomes 34 12. Negative values arrive cast to unsigned, so their low bytes are the two's
  // complement form: -2 in one byte is FE.
  void Little(std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Raw(std::string_view s) {
    for (const char c : s) bytes.push_back(static_cast<std::uint8_t>(c));
  }
  // The length goes into a single byte, so the size is checked before the cast, which would turn
  // 256 into 0, the mark that ends a list.
  void Name(std::string_view name, const char* what) {
    if (name.size() > kMaxNameLength) {
      throw std::invalid_argument(std::string(what) + " " + std::string(name.substr(0, 16)) +
                                  "... is longer than 255 bytes");
    }
    Byte(static_cast<std::uint8_t>(name.size()));
    Raw(name);
  }

  void Value(const form::Value& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
      const std::int64_t v = *integer;
      // Picks the narrowest tag that holds the number: 127 takes kInt8 and one byte, 128 takes
      // kInt16 and the bytes 80 00.
      if (v >= INT8_MIN && v <= INT8_MAX) {
        Tag(ValueTag::kInt8), Little(static_cast<std::uint64_t>(v), 1);
      } else if (v >= INT16_MIN && v <= INT16_MAX) {
        Tag(ValueTag::kInt16), Little(static_cast<std::uint64_t>(v), 2);
      } else if (v >= INT32_MIN && v <= INT32_MAX) {
        Tag(ValueTag::kInt32), Little(static_cast<std::uint64_t>(v), 4);
      } else {
        Tag(ValueTag::kInt64), Little(static_cast<std::uint64_t>(v), 8);
      }
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      String(*text);
    } else if (const auto* ident = std::get_if<Identifier>(&value)) {
      Tag(ValueTag::kIdent);
      Name(ident->name, "the identifier");
    } else {
      Tag(std::get<bool>(value) ? ValueTag::kTrue : ValueTag::kFalse);
    }
  }

  void Object(const form::Object& object, int level) {
    if (level > kMaxNesting) {
      throw std::invalid_argument("objects are nested more than " + std::to_string(kMaxNesting) +
                                  " deep");
    }
    // An empty class name would be written as a lone zero byte, which the reader takes as the end
    // of the child list. An empty property name is refused below for the same reason; an empty
    // object name ends nothing and is allowed.
    if (object.class_name.empty()) {
      throw std::invalid_argument("the object " + object.name + " has no class name");
    }
    Name(object.class_name, "the class name");
    Name(object.name, "the object name");
    for (const Property& property : object.properties) {
      if (property.name.empty()) {
        throw std::invalid_argument("a property of " + object.name + " has no name");
      }
      Name(property.name, "the property name");
      Value(property.value);
    }
    // Both terminators are written even when the lists are empty: an object with no properties and
    // no children still ends in 00 00.
    Byte(0);
    for (const form::Object& child : object.children) Object(child, level + 1);
    Byte(0);
  }

 private:
  void Tag(ValueTag tag) { Byte(static_cast<std::uint8_t>(tag)); }

  void String(const std::string& text) {
    // The reader refuses lengths above the signed 32-bit maximum, so the writer must not produce
    // them.
    if (text.size() > std::size_t{std::numeric_limits<std::int32_t>::max()}) {
      throw std::invalid_argument("a string is longer than 2 GiB");
    }
    // Up to 255 ASCII bytes take a one-byte length, longer ASCII a four-byte one, and text with a
    // byte from 0x80 up takes kUtf8String however short it is. Lengths count bytes, not
    // characters.
    bool ascii = true;
    for (const char c : text) ascii &= static_cast<unsigned char>(c) < 0x80;
    if (ascii && text.size() <= 255) {
      Tag(ValueTag::kString), Byte(static_cast<std::uint8_t>(text.size()));
    } else {
      Tag(ascii ? ValueTag::kLString : ValueTag::kUtf8String), Little(text.size(), 4);
    }
    Raw(text);
  }
};

// ---- decoding ----

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> stream) : stream_(stream) {}

  form::Object Root() {
    if (stream_.size() < kSignature.size() ||
        std::string_view(reinterpret_cast<const char*>(stream_.data()), kSignature.size()) !=
            kSignature) {
      Fail("the root component", "", 0, "the stream does not begin with the signature TPF0");
    }
    pos_ = kSignature.size();
    form::Object root = Object("", 1);
    // Resource tools may pad data with zero bytes; anything else means a damaged stream.
    for (std::size_t i = pos_; i < stream_.size(); ++i) {
      if (stream_[i] != 0) {
        Fail(root.name.empty() ? "the root component" : "component " + root.name, "", i,
             "there are stray bytes after the end of the form");
      }
    }
    return root;
  }

 private:
  [[noreturn]] static void Fail(const std::string& component, std::string_view property,
                                std::size_t offset, std::string_view problem) {
    throw StreamError(component, property, offset, problem);
  }

  // Context for messages about the piece being read.
  struct Where {
    std::string component;
    std::string property;
  };

  // pos_ does not pass the stream's end, so the subtraction cannot wrap whatever count is asked
  // for. The fault is reported at start, where the piece begins, not where the bytes ran out.
  void Need(std::size_t count, const Where& where, std::size_t start) const {
    if (stream_.size() - pos_ < count) {
      Fail(where.component, where.property, start, "the stream ends too soon");
    }
  }

  // `start` is where the piece being read begins, which a message about it names.
  std::uint8_t Byte(const Where& where, std::size_t start) {
    Need(1, where, start);
    return stream_[pos_++];
  }

  std::uint64_t Little(int size, const Where& where, std::size_t start) {
    Need(static_cast<std::size_t>(size), where, start);
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i) v |= std::uint64_t{stream_[pos_++]} << (8 * i);
    return v;
  }

  // `count` bytes, checked against what is left before anything is allocated.
  std::string Bytes(std::size_t count, const Where& where, std::size_t start) {
    Need(count, where, start);
    std::string s(reinterpret_cast<const char*>(stream_.data() + pos_), count);
    pos_ += count;
    return s;
  }

  std::string ShortString(const Where& where, std::size_t start) {
    const std::uint8_t length = Byte(where, start);
    return Bytes(length, where, start);
  }
  std::string ShortString(const Where& where) { return ShortString(where, pos_); }

  form::Value Value(const Where& where) {
    const std::size_t start = pos_;
    const auto tag = static_cast<ValueTag>(Byte(where, start));
    switch (tag) {
      // The cast to the signed type of the same width restores the sign before widening: the byte
      // FE becomes -2, not 254.
      case ValueTag::kInt8:
        return static_cast<std::int64_t>(static_cast<std::int8_t>(Little(1, where, start)));
      case ValueTag::kInt16:
        return static_cast<std::int64_t>(static_cast<std::int16_t>(Little(2, where, start)));
      case ValueTag::kInt32:
        return static_cast<std::int64_t>(static_cast<std::int32_t>(Little(4, where, start)));
      case ValueTag::kInt64:
        return static_cast<std::int64_t>(Little(8, where, start));
      case ValueTag::kString: {
        const std::size_t length = Byte(where, start);
        return Bytes(length, where, start);
      }
      case ValueTag::kLString:
      case ValueTag::kUtf8String: {
        const std::uint64_t length = Little(4, where, start);
        if (length > std::uint64_t{std::numeric_limits<std::int32_t>::max()}) {
          Fail(where.component, where.property, start, "the string's length is negative");
        }
        return Bytes(static_cast<std::size_t>(length), where, start);
      }
      case ValueTag::kIdent: {
        std::string name = ShortString(where, start);
        if (name.empty()) Fail(where.component, where.property, start, "the identifier is empty");
        return Identifier{std::move(name)};
      }
      case ValueTag::kFalse:
        return false;
      case ValueTag::kTrue:
        return true;
    }
    // The tag byte may hold any number; one outside the enumeration matches no case and ends here.
    Fail(where.component, where.property, start,
         "the value type " + std::to_string(static_cast<unsigned>(tag)) + " is not supported");
  }

  // `parent` names the enclosing object in messages; it is empty for the root.
  form::Object Object(const std::string& parent, int level) {
    form::Object object;
    object.origin.offset = pos_;
    const std::string inside = parent.empty() ? "" : " inside " + parent;
    // The description sharpens as names are read: for a button in Form1 it goes from "a component
    // inside Form1" to "a TButton inside Form1" and then to "component Ok". An object with an
    // empty name keeps the second form.
    Where where{parent.empty() ? "the root component" : "a component" + inside, ""};
    if (level > kMaxNesting) {
      Fail(where.component, "", pos_,
           "components are nested more than " + std::to_string(kMaxNesting) + " deep");
    }
    object.class_name = ShortString(where);
    if (object.class_name.empty()) {
      Fail(where.component, "", object.origin.offset, "the class name is empty");
    }
    where.component = "a " + object.class_name + (parent.empty() ? " root component" : inside);
    object.name_origin.offset = pos_;
    object.name = ShortString(where);
    where.component = object.name.empty() ? where.component : "component " + object.name;

    while (true) {
      Property property;
      property.name_origin.offset = pos_;
      where.property.clear();
      property.name = ShortString(where);
      // The empty name has been consumed by now, so pos_ is at the first child or at the zero that
      // ends the children.
      if (property.name.empty()) break;
      where.property = property.name;
      property.value_origin.offset = pos_;
      property.value = Value(where);
      object.properties.push_back(std::move(property));
    }
    where.property.clear();
    const std::string child_parent = object.name.empty() ? "a " + object.class_name : object.name;
    while (true) {
      Need(1, where, pos_);
      // Peeks without consuming: a zero is the empty class name that ends the children, and any
      // other value is the length byte of the next child's class name, which the recursive call
      // must read itself.
      if (stream_[pos_] == 0) {
        ++pos_;
        break;
      }
      object.children.push_back(Object(child_parent, level + 1));
    }
    return object;
  }

  std::span<const std::uint8_t> stream_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<std::uint8_t> EncodeFormStream(const Object& root) {
  Writer writer;
  writer.Raw(kSignature);
  writer.Object(root, 1);
  // bytes is a member of a local, not a local itself, so without the move the return would copy
  // it.
  return std::move(writer.bytes);
}

Object DecodeFormStream(std::span<const std::uint8_t> stream) {
  return Reader(stream).Root();
}

}  // namespace form
