// Building a form from its stream: properties, children, fields, event binding, the stored
// client size, and every kind of bad stream failing with one sentence that places the fault.

#include "platform/component_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "form/form_stream.hpp"
#include "form/form_text.hpp"
#include "platform/class_registry.hpp"
#include "tests/platform/designed_form1.hpp"

namespace {

// Compiles small form descriptions to bytes, reads them into a live form with ReadComponentStream,
// and checks the built form or the exact error message. Compile makes the bytes, ReadError turns a
// failed read into its message, and OffsetOf finds the place that message must name. The
// bad-stream tests alter one good description, kTestForm, or its compiled bytes, so its wording
// and order matter to them. This log is shared by the two classes below and outlives a test, so
// the fixture clears it before each one.
std::vector<std::string> loaded_log;

// A component without a window that notes when it is loaded.
class TRecorder : public TComponent {
 public:
  using TComponent::TComponent;
  std::string_view ClassName() const override { return "TRecorder"; }
  void Loaded() override { loaded_log.push_back(Name); }
};

// The root the streams describe. A test builds it and hands it to the reader, so the fixture does
// not register it, but its ClassName has to equal the class stored for the root.
class TTestForm : public TForm {
 public:
  using TForm::TForm;
  std::string_view ClassName() const override { return "TTestForm"; }
  void Loaded() override {
    loaded_log.push_back(Name);
    TForm::Loaded();
  }

  TButton* Go = nullptr;
  TPaintBox* Area = nullptr;
  int clicks = 0;
  TObject* sender = nullptr;
  void GoClick(TObject* s) {
    ++clicks;
    sender = s;
  }

  // Ties component names in the stream to the pointers the reader fills. The table is static
  // because the returned span only points at it. Notes has no entry, so it is reached through
  // Components() alone.
  std::span<const TPublishedField> PublishedFields() const override {
    static const TPublishedField fields[] = {PublishedField("Go", &TTestForm::Go),
                                             PublishedField("Area", &TTestForm::Area)};
    return fields;
  }
  std::span<const TPublishedMethod> PublishedMethods() const override {
    static const TPublishedMethod methods[] = {PublishedMethod("GoClick", &TTestForm::GoClick)};
    return methods;
  }
};

std::vector<std::uint8_t> Compile(std::string_view text) {
  return form::EncodeFormStream(form::ParseFormText(text));
}

// The offset of the first occurrence of `pattern` in `stream`.
std::size_t OffsetOf(const std::vector<std::uint8_t>& stream, std::string_view pattern) {
  // Takes the first match, so a pattern needs enough neighbouring bytes to be unique. Without a
  // match the check fails and the stream's size is returned.
  const auto at = std::search(stream.begin(), stream.end(), pattern.begin(), pattern.end());
  EXPECT_NE(at, stream.end()) << pattern;
  return static_cast<std::size_t>(at - stream.begin());
}

// Reads into a fresh form each time, so nothing carries over from an earlier failed read. Only
// EReadError becomes text; any other exception escapes and fails the calling test.
std::string ReadError(const std::vector<std::uint8_t>& stream) {
  TTestForm form(nullptr);
  try {
    ReadComponentStream(stream, form);
  } catch (const EReadError& error) {
    return error.what();
  }
  return "(no error)";
}

// Other tests replace pieces of this text by first occurrence, so a piece such as "Left = 288"
// must stay unique.
constexpr std::string_view kTestForm = R"(
Main: TTestForm {
  Left = 10
  Top = 20
  Width = 300
  Height = 200
  Caption = "Main window"
  ClientWidth = 0
  ClientHeight = 0
  LibraryVersion = "1.2.6.0"
  Go: TButton {
    Left = 288
    Top = 600
    Width = 75
    Height = 25
    Caption = "Go"
    OnClick = GoClick
    TabOrder = 0
  }
  Area: TPaintBox {
    Left = 8
    Top = 8
    Width = 624
    Height = 592
  }
  Notes: TRecorder {
  }
}
)";

class ComponentStream : public testing::Test {
 protected:
  void SetUp() override {
    // Notes can be created only if its class is registered. This runs before each test, so the
    // same name is registered repeatedly.
    RegisterClass("TRecorder", [](TComponent* owner) -> std::unique_ptr<TComponent> {
      return std::make_unique<TRecorder>(owner);
    });
    loaded_log.clear();
  }
};

TEST_F(ComponentStream, BuildsTheDesignedMainWindowFromItsSource) {
  std::ifstream source(FORM1_SOURCE_PATH, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(source)),
                         std::istreambuf_iterator<char>());
  const std::vector<std::uint8_t> stream = Compile(text);
  designed::ExpectDesignedTree(form::DecodeFormStream(stream));
  TForm1Double form(nullptr);
  ReadComponentStream(stream, form);
  designed::ExpectDesignedForm(form);
}

TEST_F(ComponentStream, OwnsEveryComponentAndLoadsThemOnceAllIsRead) {
  TTestForm form(nullptr);
  ReadComponentStream(Compile(kTestForm), form);

  // Children of the form in stream order, all owned by it; the recorder is no control.
  const std::vector<TControl*> controls = {form.Go, form.Area};
  EXPECT_EQ(form.Controls(), controls);
  EXPECT_EQ(form.Go->Parent(), &form);
  ASSERT_EQ(form.Components().size(), 3u);
  EXPECT_EQ(form.Components()[0].get(), form.Go);
  EXPECT_EQ(form.Components()[1].get(), form.Area);
  EXPECT_EQ(form.Components()[2]->Name, "Notes");

  // Loaded comes once everything is read, the form last.
  EXPECT_EQ(loaded_log, (std::vector<std::string>{"Notes", "Main"}));

  // Goes through the handler that the stream bound by its name, GoClick, with the button as
  // sender.
  form.Go->Click();
  EXPECT_EQ(form.clicks, 1);
  EXPECT_EQ(form.sender, form.Go);
}

TEST_F(ComponentStream, StoredClientSizeSizesOnlyWhatIsNotStored) {
  struct Case {
    const char* properties;
    int width, height;
  };
  // A client size of 0 changes nothing, in whichever order it is stored. Another one sets a side
  // only if that side has no stored size: in the fourth case Width = 320 wins over ClientWidth =
  // 123, while the height, not stored, becomes 45.
  const Case cases[] = {
      {"Width = 320 Height = 240 ClientWidth = 0 ClientHeight = 0", 320, 240},
      {"ClientWidth = 0 ClientHeight = 0 Width = 320 Height = 240", 320, 240},
      {"ClientWidth = 123 ClientHeight = 45", 123, 45},
      {"Width = 320 ClientWidth = 123 ClientHeight = 45", 320, 45},
      {"Height = 240 ClientWidth = 123 ClientHeight = 45", 123, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties);
    TTestForm form(nullptr);
    ReadComponentStream(Compile("Main: TTestForm { " + std::string(c.properties) + " }"), form);
    EXPECT_EQ(form.Width, c.width);
    EXPECT_EQ(form.Height, c.height);
    // The client size reads back as the final size, 320 in the first case although the stream
    // holds 0.
    EXPECT_EQ(form.ClientWidth, c.width);
    EXPECT_EQ(form.ClientHeight, c.height);
  }
}

TEST_F(ComponentStream, EveryTruncationFailsWithItsPlace) {
  const std::vector<std::uint8_t> stream = Compile(kTestForm);
  for (std::size_t length = 0; length < stream.size(); ++length) {
    SCOPED_TRACE(length);
    const std::vector<std::uint8_t> cut(stream.begin(), stream.begin() + length);
    const std::string message = ReadError(cut);
    // Searching from position 0 with rfind matches only at the start. A cut stream that read
    // without error gives "(no error)" and stops the test here.
    ASSERT_EQ(message.rfind("Error reading ", 0), 0u) << message;
    const std::size_t at = message.find(" at byte offset ");
    ASSERT_NE(at, std::string::npos) << message;
    // The 16 skips the phrase " at byte offset " itself, and stoul stops at the colon after the
    // digits. The fault may lie at the end of the cut stream but not beyond it.
    EXPECT_LE(std::stoul(message.substr(at + 16)), length) << message;
    EXPECT_EQ(message.back(), '.');
  }
  // A cut inside a value names the component, the property and where the value starts.
  const std::size_t tag = OffsetOf(stream, "\x07\x07GoClick");
  // Keeps the tag, the length byte and two letters, so the value claims 7 characters and has 2.
  const std::vector<std::uint8_t> cut(stream.begin(), stream.begin() + tag + 4);
  EXPECT_EQ(ReadError(cut), "Error reading property OnClick of component Go at byte offset " +
                                std::to_string(tag) + ": the stream ends too soon.");
}

TEST_F(ComponentStream, BadStreamsFailWithOneSentence) {
  // If the wanted text is absent, find returns npos and replace throws std::out_of_range, so a
  // case that no longer fits the base text cannot pass unnoticed.
  const auto replace = [](std::string text, std::string_view from, std::string_view to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string base(kTestForm);
  struct Case {
    const char* what;
    std::string text;
    std::string located_at;  // the bytes at the offset the message must name
    std::string message;     // with @ for that offset
  };
  // The offset is that of the class name's length byte for a component, the property name's for an
  // unknown property, and the type tag for a bad value. The wrong-class case adds the next byte,
  // the length 4 of "Area", to tell its TButton from Go's. Literals are split where the next
  // character would extend the hex escape. 4294967296 is 2^32, and its zero bytes call for an
  // explicit string length.
  const Case cases[] = {
      {"unknown class", replace(base, "Area: TPaintBox", "Area: TBogus"), "\x06TBogus",
       "Error reading component Area at byte offset @: the class TBogus is not registered."},
      {"unknown property", replace(base, "TabOrder = 0", "Colour = 5"),
       "\x06"
       "Colour",
       "Error reading property Colour of component Go at byte offset @: TButton has no such "
       "property."},
      {"unknown form property", replace(base, "Top = 20", "Topp = 20"), "\x04Topp",
       "Error reading property Topp of component Main at byte offset @: TTestForm has no such "
       "property."},
      {"unknown method", replace(base, "GoClick", "GoKlick"), "\x07\x07GoKlick",
       "Error reading property OnClick of component Go at byte offset @: TTestForm has no "
       "published method GoKlick."},
      {"string for an integer", replace(base, "Left = 288", "Left = \"288\""),
       "\x06\x03"
       "288",
       "Error reading property Left of component Go at byte offset @: the value, a string, is "
       "of the wrong type or out of range for it."},
      {"integer for a method", replace(base, "OnClick = GoClick", "OnClick = 7"), "\x02\x07",
       "Error reading property OnClick of component Go at byte offset @: the value, an integer, "
       "is of the wrong type or out of range for it."},
      {"identifier for a string", replace(base, "Caption = \"Go\"", "Caption = Go"), "\x07\x02Go",
       "Error reading property Caption of component Go at byte offset @: the value, an "
       "identifier, is of the wrong type or out of range for it."},
      {"integer out of range", replace(base, "Width = 624", "Width = 4294967296"),
       std::string("\x13\x00\x00\x00\x00\x01", 6),
       "Error reading property Width of component Area at byte offset @: the value, an integer, "
       "is of the wrong type or out of range for it."},
      {"another form's stream", replace(base, "Main: TTestForm", "Main: TOtherForm"),
       "\x0aTOtherForm",
       "Error reading component Main at byte offset @: the stream describes a TOtherForm, not a "
       "TTestForm."},
      {"field of the wrong class", replace(base, "Area: TPaintBox", "Area: TButton"),
       "\x07TButton\x04"
       "Area",
       "Error reading component Area at byte offset @: the field Area of TTestForm cannot hold a "
       "TButton."},
      {"control inside a paint box",
       replace(base, "Height = 592\n", "Height = 592\n Inner: TButton { }\n"), "\x07TButton\x05",
       "Error reading component Inner at byte offset @: its parent, component Area, cannot hold "
       "controls."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> stream = Compile(c.text);
    const std::string offset = std::to_string(OffsetOf(stream, c.located_at));
    EXPECT_EQ(ReadError(stream), replace(c.message, "@", offset));
  }
}

TEST_F(ComponentStream, MalformedBytesFailWithOneSentence) {
  const std::vector<std::uint8_t> good = Compile(kTestForm);
  const auto with = [&](auto change) {
    std::vector<std::uint8_t> stream = good;
    change(stream);
    return ReadError(stream);
  };
  EXPECT_EQ(with([](auto& s) { s[3] = '1'; }),
            "Error reading the root component at byte offset 0: the stream does not begin with "
            "the signature TPF0.");
  EXPECT_EQ(ReadError({}),
            "Error reading the root component at byte offset 0: the stream does not begin with "
            "the signature TPF0.");
  // Adding 5 steps over the length byte and four letters to the value's tag. The root's properties
  // precede its children, so the first match is Main's Left, not Go's.
  const std::size_t left_tag = OffsetOf(good, "\x04Left") + 5;
  EXPECT_EQ(with([&](auto& s) { s[left_tag] = 5; }),
            "Error reading property Left of component Main at byte offset " +
                std::to_string(left_tag) + ": the value type 5 is not supported.");
  // The byte has to be non-zero, since zeros after the end pass as padding.
  EXPECT_EQ(with([](auto& s) { s.push_back(1); }),
            "Error reading component Main at byte offset " + std::to_string(good.size()) +
                ": there are stray bytes after the end of the form.");
  // Padding with zero bytes, as resource tools may add, is no fault.
  EXPECT_EQ(with([](auto& s) { s.insert(s.end(), {0, 0, 0}); }), "(no error)");
}

TEST_F(ComponentStream, HostileLengthsAndDepthsFailWithoutAllocating) {
  const auto stream = [](std::string_view bytes) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  };
  // A string that claims 2 GiB less one byte, and one that claims a negative length.
  const std::string head(
      "TPF0\x09TTestForm\x04Main\x07"
      "Caption",
      4 + 10 + 5 + 8);
  // The head is 4 + 10 + 5 + 8 = 27 bytes, which puts the value's tag at offset 27. The
  // little-endian length after it is 0x7FFFFFFF, or 2147483647, with only 3 characters behind it.
  EXPECT_EQ(ReadError(stream(head + std::string("\x0c\xff\xff\xff\x7f"
                                                "abc",
                                                8))),
            "Error reading property Caption of component Main at byte offset 27: the stream "
            "ends too soon.");
  // Read as a signed number these four bytes are -1, which gets its own message.
  EXPECT_EQ(ReadError(stream(head + std::string("\x0c\xff\xff\xff\xff"
                                                "abc",
                                                8))),
            "Error reading property Caption of component Main at byte offset 27: the string's "
            "length is negative.");
  // Objects nested beyond any form's need.
  std::string deep = "TPF0";
  // Each round adds 10 bytes: the class name with its length, an empty name, and the zero ending
  // the properties. No child list is closed, so each object is the child of the one before, and 40
  // rounds pass the limit of 32.
  for (int i = 0; i < 40; ++i) deep += std::string("\x07TButton\x00\x00", 10);
  const std::string message = ReadError(stream(deep));
  EXPECT_NE(message.find("components are nested more than 32 deep."), std::string::npos) << message;
}

TEST_F(ComponentStream, ControlCharactersFromTheStreamAreEscapedInMessages) {
  form::Object root = form::ParseFormText("Main: TTestForm { A: TRecorder { } }");
  // Escape and bell frame a terminal title sequence, and C2 9B is the control character U+009B in
  // UTF-8; each such byte must come out as hex digits. The name has 13 bytes, hence the 0x0D
  // searched for below.
  root.children[0].class_name = "T\x1b]2;owned\x07\xc2\x9b";
  const std::vector<std::uint8_t> stream = form::EncodeFormStream(root);
  EXPECT_EQ(ReadError(stream), "Error reading component A at byte offset " +
                                   std::to_string(OffsetOf(stream, "\x0dT")) +
                                   ": the class T\\x1B]2;owned\\x07\\xC2\\x9B is not registered.");
}

TEST_F(ComponentStream, DuplicateNamesAreRefused) {
  form::Object root = form::ParseFormText("Main: TTestForm { A: TRecorder { } }");
  root.children.push_back(root.children[0]);
  const std::vector<std::uint8_t> stream = form::EncodeFormStream(root);
  // The markers end A's properties, A's children and the root's children. With the two bytes of
  // the name that makes 5, so the offset is that of the second A's name, not its class.
  const std::size_t second_name = stream.size() - 5;  // "\x01" "A", then three end markers
  EXPECT_EQ(ReadError(stream), "Error reading component A at byte offset " +
                                   std::to_string(second_name) +
                                   ": the form already has a component of that name.");
}

}  // namespace
