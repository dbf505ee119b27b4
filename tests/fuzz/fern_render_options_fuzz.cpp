// Any command line either gives settings fern-render can draw, which written back as a command line
// read as the same settings, a list, help, the version, or one sentence that says what is wrong
// and cannot drive the terminal that shows it. The input is the arguments, each ended by a NUL
// byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "render/command_line.hpp"
#include "render/options.hpp"
#include "tests/fuzz/printable.hpp"
#include "tests/render/shell_words.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace render;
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
    // The entry's name is any word.
    std::vector<std::string> words = ShellWords(CommandLine(*options, {7, "e", "", ""}));
    words.push_back("--output=" + options->output);
    const std::vector<std::string_view> again(words.begin() + 1, words.end());
    RenderOptions expected = *options;
    expected.seed = 7;
    if (expected.ifs) expected.name = "e";
    // The number of threads does not change the picture, so the line leaves it out; an entry is
    // fitted without --fit.
    expected.threads.reset();
    if (expected.ifs) expected.fit = false;
    const ParseResult reread = ParseOptions(again);
    const auto* reread_options = std::get_if<RenderOptions>(&reread);
    if (reread_options == nullptr || !(*reread_options == expected)) __builtin_trap();
  } else if (const auto* error = std::get_if<UsageError>(&result)) {
    if (error->message.empty() || error->message.back() != '.' || !Printable(error->message)) {
      __builtin_trap();
    }
  }
  return 0;
}
