// Any command line either gives settings fern-render can draw, help, the version, or one sentence
// that says what is wrong and cannot drive the terminal that shows it. The input is the
// arguments, each ended by a NUL byte.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/fern-render/options.hpp"

namespace {

// Well-formed UTF-8 (give or take overlong forms) without a C0 or C1 control character.
bool Printable(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4)) return false;
    if (i + length > text.size()) return false;
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fern_render;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> args;
  for (std::size_t start = 0; start < input.size();) {
    std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    args.push_back(input.substr(start, end - start));
    start = end + 1;
  }

  const ParseResult result = ParseOptions(args);
  if (const auto* options = std::get_if<RenderOptions>(&result)) {
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(options->width) * static_cast<std::uint64_t>(options->height);
    if (options->width < 1 || options->height < 1 || pixels > kMaxPixels ||
        options->points > kMaxPoints || options->output.empty()) {
      __builtin_trap();
    }
  } else if (const auto* error = std::get_if<UsageError>(&result)) {
    if (error->message.empty() || error->message.back() != '.' || !Printable(error->message)) {
      __builtin_trap();
    }
  }
  return 0;
}
