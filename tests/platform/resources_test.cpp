// The resources the program carries: the table's lookup, the compiled main form, the manifest,
// and the icon group with its six images.

#include "platform/resources.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/forms.hpp"
#include "platform/icon_group.hpp"

namespace {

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
    EXPECT_EQ(again->data(), form->data());
    EXPECT_EQ(again->size(), form->size());
  }
  EXPECT_TRUE(FindResourceData(TResourceType::kGroupIcon, "MainIcon").has_value());
  EXPECT_TRUE(FindResourceData(TResourceType::kManifest, "1").has_value());

  EXPECT_FALSE(FindResourceData(TResourceType::kGroupIcon, "TFORM1").has_value());
  EXPECT_FALSE(FindResourceData(TResourceType::kRcData, "TFORM2").has_value());
  EXPECT_FALSE(FindResourceData(TResourceType::kRcData, "TFORM").has_value());
  EXPECT_FALSE(FindResourceData(TResourceType::kRcData, "").has_value());
}

// The program's main form as a test sees it: the same published fields and methods.
class TForm1 : public TForm {
 public:
  using TForm::TForm;
  std::string_view ClassName() const override { return "TForm1"; }
  TButton* Fern = nullptr;
  TPaintBox* PaintBox1 = nullptr;
  int clicks = 0;
  void FernClick(TObject*) { ++clicks; }
  void DrawFern() {}
  std::span<const TPublishedField> PublishedFields() const override {
    static const TPublishedField fields[] = {PublishedField("Fern", &TForm1::Fern),
                                             PublishedField("PaintBox1", &TForm1::PaintBox1)};
    return fields;
  }
  std::span<const TPublishedMethod> PublishedMethods() const override {
    static const TPublishedMethod methods[] = {PublishedMethod("FernClick", &TForm1::FernClick),
                                               PublishedMethod("DrawFern", &TForm1::DrawFern)};
    return methods;
  }
};

TEST(MainForm, CarriedDescriptionBuildsTheDesignedWindow) {
  RequireDerivedFormResource = true;
  TForm1 form(nullptr);
  form.InitInheritedComponent();
  RequireDerivedFormResource = false;

  EXPECT_EQ(form.Name, "Form1");
  EXPECT_EQ(form.Left, 1024);
  EXPECT_EQ(form.Top, 17);
  EXPECT_EQ(form.Width, 320);
  EXPECT_EQ(form.Height, 240);
  EXPECT_EQ(form.ClientWidth, 320);  // the stored 0 x 0 client size resized nothing
  EXPECT_EQ(form.ClientHeight, 240);
  EXPECT_EQ(form.Caption, "Form1");
  EXPECT_EQ(form.LCLVersion, "1.2.6.0");

  ASSERT_NE(form.Fern, nullptr);
  ASSERT_NE(form.PaintBox1, nullptr);
  EXPECT_EQ(form.Fern->Name, "Fern");
  EXPECT_EQ(form.Fern->Left, 288);
  EXPECT_EQ(form.Fern->Top, 600);
  EXPECT_EQ(form.Fern->Width, 75);
  EXPECT_EQ(form.Fern->Height, 25);
  EXPECT_EQ(form.Fern->Caption, "Fern");
  EXPECT_EQ(form.Fern->TabOrder, 0);
  EXPECT_EQ(form.PaintBox1->Name, "PaintBox1");
  EXPECT_EQ(form.PaintBox1->Left, 8);
  EXPECT_EQ(form.PaintBox1->Top, 8);
  EXPECT_EQ(form.PaintBox1->Width, 624);
  EXPECT_EQ(form.PaintBox1->Height, 592);
  const std::vector<TControl*> controls = {form.Fern, form.PaintBox1};
  EXPECT_EQ(form.Controls(), controls);
  EXPECT_EQ(form.Components().size(), 2u);

  form.Fern->Click();
  EXPECT_EQ(form.clicks, 1);
}

// The attributes of the first element `tag` at or after `from`, and where it ends.
std::map<std::string, std::string> Attributes(const std::string& xml, const std::string& tag,
                                              std::size_t& from) {
  const std::size_t start = xml.find("<" + tag + " ", from);
  EXPECT_NE(start, std::string::npos) << tag;
  if (start == std::string::npos) return {};
  const std::size_t end = xml.find('>', start);
  from = end;
  std::map<std::string, std::string> attributes;
  std::size_t at = start + tag.size() + 1;
  while (true) {
    const std::size_t eq = xml.find("=\"", at);
    if (eq == std::string::npos || eq > end) break;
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
    EXPECT_EQ(image.png, sizes[i] == 256);
    EXPECT_EQ(image.bit_count, 32);
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(sizes[i] * sizes[i]));
    // Rounded, all but transparent corners, an opaque middle, and the fern in its own colour.
    EXPECT_LT(image.pixels.front() >> 24, 0x10u);
    EXPECT_LT(image.pixels.back() >> 24, 0x10u);
    EXPECT_EQ(image.pixels[(sizes[i] / 2) * sizes[i] + sizes[i] / 2] >> 24, 0xFFu);
    EXPECT_NE(std::count(image.pixels.begin(), image.pixels.end(), 0xFF00FF96u), 0);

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
