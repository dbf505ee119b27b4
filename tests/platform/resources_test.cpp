// The resources the program carries: the table's lookup, the compiled main form, the manifest,
// and the icon group with its six images.

#include "platform/resources.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "form/form_stream.hpp"
#include "platform/forms.hpp"
#include "platform/icon_group.hpp"
#include "tests/platform/designed_form1.hpp"

namespace {

// Looks up the resources built into the program and checks each against what it should hold: the
// main form's description, the manifest and the icon group. Each test starts from
// FindResourceData, whose result is empty when type and name do not match, so it is asserted
// before use. The form is checked as a decoded tree and again as a built window, the manifest
// through a small attribute reader, and the icons against picture files from the source directory.
std::string AsText(std::span<const std::uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(ResourceTable, FindsByTypeAndNameIgnoringCase) {
  const auto form = FindResourceData(TResourceType::kRcData, "TFORM1");
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(AsText(form->first(4)), "TPF0");
  for (const char* name : {"tform1", "TForm1"}) {
    const auto again = FindResourceData(TResourceType::kRcData, name);
    ASSERT_TRUE(again.has_value()) << name;
    // Equal addresses show that each spelling finds the same stored bytes, not a copy.
    EXPECT_EQ(again->data(), form->data());
    EXPECT_EQ(again->size(), form->size());
  }
  EXPECT_TRUE(FindResourceData(TResourceType::kGroupIcon, "MainIcon").has_value());
  EXPECT_TRUE(FindResourceData(TResourceType::kManifest, "1").has_value());

  // The type is part of the key: TFORM1 exists, but not as an icon group. A mere beginning of a
  // name, TFORM, must not match either.
  EXPECT_FALSE(FindResourceData(TResourceType::kGroupIcon, "TFORM1").has_value());
  EXPECT_FALSE(FindResourceData(TResourceType::kRcData, "TFORM2").has_value());
  EXPECT_FALSE(FindResourceData(TResourceType::kRcData, "TFORM").has_value());
  EXPECT_FALSE(FindResourceData(TResourceType::kRcData, "").has_value());
}

TEST(MainForm, CarriedDescriptionBuildsTheDesignedWindow) {
  const auto stream = FindResourceData(TResourceType::kRcData, "TFORM1");
  ASSERT_TRUE(stream.has_value());
  designed::ExpectDesignedTree(form::DecodeFormStream(*stream));

  // With this flag set, a missing description is an error and not an empty form. It is global, so
  // it is put back after the form is built.
  RequireDerivedFormResource = true;
  TForm1Double form(nullptr);
  form.InitInheritedComponent();
  RequireDerivedFormResource = false;
  designed::ExpectDesignedForm(form);
}

// The attributes of the first element `tag` at or after `from`, and where it ends.
std::map<std::string, std::string> Attributes(const std::string& xml, const std::string& tag,
                                              std::size_t& from) {
  // The space after the tag keeps "assembly" from matching "assemblyIdentity". It also means that
  // only an element with attributes is found.
  const std::size_t start = xml.find("<" + tag + " ", from);
  EXPECT_NE(start, std::string::npos) << tag;
  if (start == std::string::npos) return {};
  const std::size_t end = xml.find('>', start);
  // The caller's position moves to the end of this element, so the next call searches after it. It
  // stays put when nothing is found.
  from = end;
  std::map<std::string, std::string> attributes;
  std::size_t at = start + tag.size() + 1;
  while (true) {
    const std::size_t eq = xml.find("=\"", at);
    if (eq == std::string::npos || eq > end) break;
    // The name runs from the last space or line break up to the equals sign, and the value starts
    // two characters after that sign, past the quote. This needs double quotes and no space before
    // the equals sign.
    const std::size_t name_start = xml.find_last_of(" \n", eq) + 1;
    const std::size_t close = xml.find('"', eq + 2);
    attributes[xml.substr(name_start, eq - name_start)] = xml.substr(eq + 2, close - eq - 2);
    at = close + 1;
  }
  return attributes;
}

TEST(Manifest, DeclaresIdentityCommonControlsAndExecutionLevel) {
  const auto manifest = FindResourceData(TResourceType::kManifest, "1");
  ASSERT_TRUE(manifest.has_value());
  const std::string xml = AsText(*manifest);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", 0), 0u);
  std::size_t at = 0;
  using Map = std::map<std::string, std::string>;
  EXPECT_EQ(Attributes(xml, "assembly", at),
            (Map{{"xmlns", "urn:schemas-microsoft-com:asm.v1"}, {"manifestVersion", "1.0"}}));
  EXPECT_EQ(Attributes(xml, "assemblyIdentity", at),
            (Map{{"name", "CompanyName.ProductName.YourApp"},
                 {"version", "1.0.0.0"},
                 {"processorArchitecture", "*"},
                 {"type", "win32"}}));
  EXPECT_NE(xml.find("<description>Your application description here.</description>"),
            std::string::npos);
  EXPECT_LT(xml.find("<dependency>"), xml.find("<dependentAssembly>"));
  // The application's own assemblyIdentity comes earlier, so the search restarts here to reach the
  // one for the common controls. The execution level is then looked for after that element.
  at = xml.find("<dependentAssembly>");
  EXPECT_EQ(Attributes(xml, "assemblyIdentity", at),
            (Map{{"type", "win32"},
                 {"name", "Microsoft.Windows.Common-Controls"},
                 {"version", "6.0.0.0"},
                 {"processorArchitecture", "*"},
                 {"publicKeyToken", "6595b64144ccf1df"},
                 {"language", "*"}}));
  EXPECT_EQ(Attributes(xml, "requestedExecutionLevel", at),
            (Map{{"level", "asInvoker"}, {"uiAccess", "false"}}));
  EXPECT_NE(xml.find("</assembly>"), std::string::npos);
}

std::vector<std::uint32_t> ReadPngFile(const std::string& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return {};
  }
  // Set after the header is read, because that call fills in the file's own format; this asks for
  // conversion to four bytes a pixel.
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint32_t> pixels(image.width * image.height);
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;  // BGRA bytes read as little-endian words are 0xAARRGGBB
}

TEST(MainIcon, HoldsSixSizesMatchingTheCommittedPictures) {
  const auto group = FindResourceData(TResourceType::kGroupIcon, "MAINICON");
  ASSERT_TRUE(group.has_value());
  const std::vector<TIconImage> images = DecodeIconGroup(*group);
  ASSERT_EQ(images.size(), 6u);
  const int sizes[] = {256, 128, 64, 48, 32, 16};
  for (std::size_t i = 0; i < images.size(); ++i) {
    const TIconImage& image = images[i];
    SCOPED_TRACE(sizes[i]);
    EXPECT_EQ(image.width, sizes[i]);
    EXPECT_EQ(image.height, sizes[i]);
    // Only the largest image is stored as PNG.
    EXPECT_EQ(image.png, sizes[i] == 256);
    EXPECT_EQ(image.bit_count, 32);
    // Stops here on a wrong count, since the lines below index into the pixels.
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(sizes[i] * sizes[i]));
    // Rounded, all but transparent corners, an opaque middle, and the fern in its own colour.
    EXPECT_LT(image.pixels.front() >> 24, 0x10u);
    EXPECT_LT(image.pixels.back() >> 24, 0x10u);
    // Row and column are both half the size: for 16 that is 8 * 16 + 8 = 136.
    EXPECT_EQ(image.pixels[(sizes[i] / 2) * sizes[i] + sizes[i] / 2] >> 24, 0xFFu);
    EXPECT_NE(std::count(image.pixels.begin(), image.pixels.end(), 0xFF00FF96u), 0);

    // These stay 0 if the file cannot be read, so the size checks below fail too.
    int width = 0, height = 0;
    const auto file = ReadPngFile(
        std::string(FERN_SOURCE_DIR "/res/icon/fern-") + std::to_string(sizes[i]) + ".png", width,
        height);
    EXPECT_EQ(width, sizes[i]);
    EXPECT_EQ(height, sizes[i]);
    EXPECT_EQ(file, image.pixels);
  }
}

}  // namespace
