// The Windows executable as built: its format, the DLLs it needs, and the resources it carries.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "form/form_stream.hpp"
#include "harness/process.hpp"
#include "tests/platform/designed_form1.hpp"

namespace {

// A file that cannot be opened gives an empty vector rather than an error, which is why the
// callers assert a minimum size before they index into the executable or the icon.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps standard output only and does not look at the exit status, so a tool that fails shows up
// as text lacking what the test searches for.
std::string Output(const std::vector<std::string>& command) {
  return harness::Run({.command = command}).out;
}

// --raw hands over the data as stored; without it wrestool would rebuild an icon group into an
// .ico file, and the entry offsets used below would not fit.
std::vector<std::uint8_t> Resource(const std::string& type, const std::string& name) {
  const std::string text =
      Output({WRESTOOL_PATH, "-x", "--raw", "--type=" + type, "--name=" + name, FERN_EXE});
  return {text.begin(), text.end()};
}

// Reads a little-endian number of up to four bytes, highest byte first: 4D 5A gives 0x5A, then
// 0x5A << 8 | 0x4D = 0x5A4D. An offset past the end makes at() throw instead of reading stray
// memory.
std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | b.at(at + static_cast<std::size_t>(i));
  return value;
}

TEST(Build, ExecutableIsA32BitWindowsGuiProgramNeedingOnlySystemDlls) {
  const std::vector<std::uint8_t> exe = ReadBytes(FERN_EXE);
  ASSERT_GT(exe.size(), 0x200u);
  ASSERT_EQ(Le(exe, 0, 2), 0x5A4Du);  // "MZ"
  // The DOS header keeps the file offset of the PE header at 0x3C; the size check above ensures
  // that this field is there.
  const std::size_t pe = Le(exe, 0x3C, 4);
  ASSERT_EQ(Le(exe, pe, 4), 0x00004550u);  // "PE\0\0"
  EXPECT_EQ(Le(exe, pe + 4, 2), 0x014Cu) << "machine i386";
  // Skips the 4-byte signature and the 20-byte COFF file header. The subsystem field is 68 bytes
  // into the optional header that follows.
  const std::size_t optional = pe + 24;
  EXPECT_EQ(Le(exe, optional, 2), 0x010Bu) << "PE32, not PE32+";
  EXPECT_EQ(Le(exe, optional + 68, 2), 2u) << "Windows GUI subsystem";

  const std::string imports = Output({OBJDUMP_PATH, "-p", FERN_EXE});
  const std::set<std::string> system_dlls{"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll",
                                          "msvcrt.dll"};
  const std::regex dll_line(R"(DLL Name: (\S+))");
  int count = 0;
  for (auto it = std::sregex_iterator(imports.begin(), imports.end(), dll_line);
       it != std::sregex_iterator(); ++it, ++count) {
    std::string dll = (*it)[1];
    // DLL names are case-insensitive on Windows and linkers spell them differently, so
    // KERNEL32.dll must match the lower-case set.
    for (char& c : dll) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(system_dlls.count(dll)) << dll << " is not a system DLL";
  }
  // Without this, empty objdump output would pass, as the loop would have checked nothing.
  EXPECT_GT(count, 0);
}

TEST(Build, CarriesTheLinuxFormStreamTheIconAndTheManifestAsWindowsResources) {
  const std::string listing = Output({WRESTOOL_PATH, "-l", FERN_EXE});
  // The numbers are the standard resource types: 10 is RCDATA, 14 a group icon, 24 a manifest.
  // Quotes mark a name, as opposed to a numeric id.
  EXPECT_NE(listing.find("--type=10 --name='TFORM1'"), std::string::npos) << listing;
  EXPECT_NE(listing.find("--type=14 --name='MAINICON'"), std::string::npos) << listing;
  // The trailing space keeps id 1 from matching 10 or 11.
  EXPECT_NE(listing.find("--type=24 --name=1 "), std::string::npos) << listing;

  const std::vector<std::uint8_t> stream = Resource("10", "TFORM1");
  ASSERT_GE(stream.size(), 4u);
  EXPECT_EQ(std::string(stream.begin(), stream.begin() + 4), "TPF0");
  EXPECT_EQ(stream, ReadBytes(FORM_STREAM_FILE)) << "the Linux build embeds another stream";
  designed::ExpectDesignedTree(form::DecodeFormStream(stream));
  EXPECT_EQ(Resource("24", "1"), ReadBytes(MANIFEST_FILE));
}

TEST(Build, IconGroupHoldsTheSixImagesOfTheIconFile) {
  // A group icon is the icon file's directory with resource ids in place of file offsets.
  const std::vector<std::uint8_t> group = Resource("14", "MAINICON");
  const std::vector<std::uint8_t> icon = ReadBytes(ICON_FILE);
  ASSERT_GE(group.size(), 6u);
  ASSERT_GE(icon.size(), 6u);
  const std::uint32_t count = Le(group, 4, 2);
  ASSERT_EQ(count, 6u);
  ASSERT_EQ(Le(icon, 4, 2), count);
  // Both directories start with a 6-byte header, but an entry takes 14 bytes here and 16 in the
  // file, since a 2-byte id replaces the 4-byte offset. Six images make 6 + 14 * 6 = 90 bytes.
  ASSERT_EQ(group.size(), 6 + 14 * count);
  std::multiset<std::uint32_t> widths;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t g = 6 + 14 * i;
    const std::size_t f = 6 + 16 * i;
    // The width is a single byte, so 256 does not fit and is stored as 0.
    const std::uint32_t width = group[g] == 0 ? 256 : group[g];
    widths.insert(width);
    EXPECT_EQ(Le(group, g + 6, 2), 32u) << "image " << width << " is not 32-bit colour";
    // The image itself: the RT_ICON resource the entry names, byte for byte the file's image.
    const std::uint32_t size = Le(icon, f + 8, 4);
    const std::uint32_t offset = Le(icon, f + 12, 4);
    // Widened before adding so that a large offset plus size cannot wrap around in 32 bits and
    // slip under the limit.
    ASSERT_LE(std::size_t{offset} + size, icon.size());
    EXPECT_EQ(Le(group, g + 8, 4), size);
    const std::vector<std::uint8_t> image = Resource("3", std::to_string(Le(group, g + 12, 2)));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), icon.begin() + offset) &&
                image.size() == size)
        << "image " << width;
    if (width == 256) {
      EXPECT_TRUE(image.size() > 8 && image[1] == 'P' && image[2] == 'N' && image[3] == 'G')
          << "the 256 x 256 image is PNG-compressed";
    }
  }
  // A multiset ignores the order of the images but still fails if one width appears twice.
  EXPECT_EQ(widths, (std::multiset<std::uint32_t>{16, 32, 48, 64, 128, 256}));
}

}  // namespace
