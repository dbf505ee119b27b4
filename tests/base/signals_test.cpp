// The last resort of a program that writes a file beside its target: a fault that nothing caught
// leaves no temporary file and says so in one sentence.

#include "base/signals.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/output_file.hpp"

namespace base {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void ThrowThroughNoexcept() noexcept {
  throw std::runtime_error("a fault nobody caught");
}

TEST(EndingSignalsDeathTest, AnUncaughtExceptionRemovesTheUnfinishedFileAndEndsWithStatusOne) {
  std::string pattern = (fs::temp_directory_path() / "signals-test.XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  EXPECT_EXIT(
      {
        HandleEndingSignals("prog");
        OutputFile output((dir / "picture.png").string(), {.temporary_prefix = ".prog-"});
        if (!output.ok() || fs::is_empty(dir)) std::exit(3);  // no temporary file to remove
        ThrowThroughNoexcept();
      },
      testing::ExitedWithCode(1), "^prog: stopped by an internal error\\.\n$");
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace base
