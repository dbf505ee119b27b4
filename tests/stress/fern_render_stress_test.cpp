// fern-render drawing a billion points into the largest picture it allows: its memory is the
// picture's and does not grow as the points go on, and a signal in the middle of it leaves no
// file behind. The widest and the tallest picture fit in the picture's memory too.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "harness/files.hpp"
#include "harness/process.hpp"

namespace fern_stress {
namespace {

namespace fs = std::filesystem;
using harness::Finished;
using harness::ProcessorSeconds;
using harness::ResidentBytes;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::int32_t kSide = 16384;  // the largest square picture fern-render allows
constexpr std::uint64_t kPictureBytes = std::uint64_t{kSide} * kSide;  // one byte a pixel
#ifdef FERN_SANITIZE
// The address sanitizer keeps one shadow byte for every eight, and its own run time.
constexpr std::uint64_t kAllowance = kPictureBytes / 8 + 64 * kMiB;
#else
// The program, its libraries and a few rows of the PNG.
constexpr std::uint64_t kAllowance = 16 * kMiB;
#endif

class FernRenderStress : public ::testing::Test {
 protected:
  harness::ScratchFolder scratch_{"fern-render-stress", fs::perms(0700)};
  const fs::path& dir_ = scratch_.Dir();
};

TEST_F(FernRenderStress, ABillionPointsStayInThePicturesMemoryAndASignalLeavesNoFile) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal_number));
    harness::Process render(
        {.command = {FERN_RENDER_PATH, "--seed", "1", "--points", "1000000000", "--width",
                     std::to_string(kSide), "--height", std::to_string(kSide), "--output",
                     (dir_ / "fern.png").string()},
         .environment = {harness::WithoutFakeStacks()}});
    const pid_t pid = render.Pid();

    // The picture is cleared before the first point, so all of it is resident once drawing runs.
    std::uint64_t resident = 0;
    for (const auto deadline = Clock::now() + std::chrono::seconds(60);
         resident < kPictureBytes && Clock::now() < deadline;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      resident = ResidentBytes(pid).value_or(0);
    }
    ASSERT_GE(resident, kPictureBytes) << "the picture never became resident";

    // The last pages of the picture and of the program come in at the start of the drawing, and
    // the run time's own for its second thread: from a second and a half of the processors' time
    // in (the lone chain runs on two), every page it needs is there. Three seconds more are tens
    // of millions of points.
    const auto WaitForProcessor = [pid](double seconds) {
      const double until = ProcessorSeconds(pid).value_or(0) + seconds;
      for (const auto deadline = Clock::now() + std::chrono::seconds(60);
           ProcessorSeconds(pid).value_or(0) < until && Clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    };
    WaitForProcessor(1.5);
    const std::uint64_t resident_at_start = ResidentBytes(pid).value_or(0);
    std::uint64_t most = resident_at_start;
    const double processor_at_start = ProcessorSeconds(pid).value_or(0);
    for (const auto deadline = Clock::now() + std::chrono::seconds(60);
         ProcessorSeconds(pid).value_or(0) < processor_at_start + 3 && Clock::now() < deadline;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      most = std::max(most, ResidentBytes(pid).value_or(0));
    }
    EXPECT_GE(ProcessorSeconds(pid).value_or(0), processor_at_start + 3);
    EXPECT_NE(harness::SchedulerState(pid).value_or('Z'), 'Z')
        << "the billion points ended too soon to tell";
    EXPECT_LE(most - resident_at_start, kMiB) << "memory grew with the number of points";
    EXPECT_LE(most, kPictureBytes + kAllowance);

    render.Signal(signal_number);
    const harness::ProcessStatus stopped = render.WaitForExit(std::chrono::seconds(10));
    ASSERT_FALSE(stopped.Running()) << "the render did not stop";
    EXPECT_TRUE(stopped.KilledBy(signal_number)) << stopped;
    EXPECT_TRUE(fs::is_empty(dir_)) << "a partial file was left";
  }
}

// Width and height as the PNG file's header gives them.
std::pair<std::uint32_t, std::uint32_t> PngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const auto at = [&](int i) {
    return std::uint32_t{header[i]} << 24 | std::uint32_t{header[i + 1]} << 16 |
           std::uint32_t{header[i + 2]} << 8 | header[i + 3];
  };
  return {at(16), at(20)};
}

TEST_F(FernRenderStress, TheWidestAndTheTallestPictureStayInThePicturesMemory) {
#ifdef FERN_SANITIZE
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#endif
  // All the memory the program may map, not only what it touches: a whole row of either shape
  // would be three times the picture.
  const std::string limit = std::to_string((kPictureBytes + kAllowance) / 1024);
  for (const auto& [width, height] :
       {std::pair<std::uint32_t, std::uint32_t>{kPictureBytes, 1}, {1, kPictureBytes}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const fs::path file = dir_ / "fern.png";
    const Finished run =
        harness::Run({.command = {"/bin/sh", "-c", "ulimit -v " + limit + "; exec \"$0\" \"$@\"",
                                  FERN_RENDER_PATH, "--seed", "1", "--points", "1000000", "--width",
                                  std::to_string(width), "--height", std::to_string(height),
                                  "--output", file.string()}});
    EXPECT_TRUE(run.Exited(0)) << run << " " << run.err;
    EXPECT_EQ(PngSize(file), std::make_pair(width, height));
    fs::remove(file);
  }
}

}  // namespace
}  // namespace fern_stress
