// The Windows program's start-up under Wine: the prefix, exact arithmetic, and a start-up that
// lacks the form description.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/random_real.hpp"
#include "fern/fern_iteration.hpp"
#include "tests/win32/resource_lookup_cases.hpp"
#include "tests/win32/session.hpp"

namespace wine_test {
namespace {

// The same digest as x87-check.exe computes, here on the build machine.
std::uint64_t PointsDigest(std::uint32_t seed) {
  // Seed, starting point, step count and the x-then-y byte order must stay in step with
  // x87_check.cpp, or the digests differ even when the arithmetic agrees.
  base::RandomReal random(seed);
  fern::FernPoint point = fern::kFernStart;
  std::uint64_t digest = 1469598103934665603u;
  for (int i = 0; i < 100'000; ++i) {
    // Each point is computed from the one before, so a rounding difference can carry on into later
    // points.
    point = fern::NextFernPoint(point, random.Next());
    unsigned char bytes[2 * sizeof(double)];
    // Hashing the raw bits makes the comparison exact, where printed decimals could hide a
    // difference in the last place.
    std::memcpy(bytes, &point.x, sizeof(double));
    std::memcpy(bytes + sizeof(double), &point.y, sizeof(double));
    for (unsigned char b : bytes) digest = (digest ^ b) * 1099511628211u;
  }
  return digest;
}

TEST(WinePrefix, IsMadeOnceForTheRun) {
  Session session;
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(WINE_PREFIX_DIR) / "system.reg"));
  // Windows programs run in it and see a running tick count.
  const std::uint32_t first = session.wine.TickCount();
  // Each reading starts the probe afresh and waits for it to end, so time passes between the two.
  const std::uint32_t second = session.wine.TickCount();
  EXPECT_GT(second, first);
}

// One Session serves all tests of the suite, as starting a screen and Wine for each would be slow.
class Startup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = std::make_unique<Session>(); }
  // Members are destroyed in reverse order, so Wine ends its programs while the screen still
  // exists.
  static void TearDownTestSuite() { session_.reset(); }
  static std::unique_ptr<Session> session_;
};
std::unique_ptr<Session> Startup::session_;

TEST_F(Startup, ArithmeticIsTheSameExtendedPrecisionAsOnLinux) {
  const std::string report = session_->wine.Run(X87_CHECK_EXE);
  int startup_ok = -1;
  int repaired_changed = -1;
  unsigned seed = 0;
  unsigned long long exact = 0;
  unsigned long long degraded = 0;
  unsigned long long repaired = 0;
  // sscanf returns the number of fields converted; fewer than six means that the report is
  // incomplete or worded differently.
  ASSERT_EQ(
      std::sscanf(report.c_str(), "startup %d seed %u exact %llx degraded %llx repaired %d %llx",
                  &startup_ok, &seed, &exact, &degraded, &repaired_changed, &repaired),
      6)
      << report;
  EXPECT_EQ(startup_ok, 1) << "the x87 unit is not at 64-bit precision, round to nearest";
  // The seed comes from the report, so both sides draw the same points without sharing a constant.
  EXPECT_EQ(exact, PointsDigest(seed)) << "Windows computes other points than Linux";
  // Shows that the digest reacts to precision at all; otherwise the equalities around it would
  // prove little.
  EXPECT_NE(degraded, exact) << "53-bit precision should change the points";
  EXPECT_EQ(repaired_changed, 1);
  EXPECT_EQ(repaired, exact);
}

TEST_F(Startup, ResourcesAreFoundAsFromTheLinuxResourceTable) {
  std::string windows = session_->wine.Run(RESOURCE_LOOKUP_EXE);
  // The Windows C runtime writes each line end as CR LF on a text stream; the Linux report has LF
  // alone.
  std::erase(windows, '\r');
  const std::string linux_table = lookup_cases::Report();
  EXPECT_EQ(windows, linux_table);
  // Two tables that find nothing would also agree, so case 0, TFORM1, must be found with the form
  // file's size. The closing space stops size 123 from matching 1234.
  const std::string form_found =
      "0 " + std::to_string(std::filesystem::file_size(FORM_STREAM_FILE)) + " ";
  EXPECT_EQ(linux_table.rfind(form_found, 0), 0u) << "TFORM1 not found:\n" << linux_table;
}

TEST_F(Startup, MissingFormDescriptionIsReportedInABoxAndOnStandardErrorAndFails) {
  // Start, not Run: the program stays alive until its box is closed, and Run would wait for that
  // in vain.
  auto program = session_->wine.Start(FERN_NOFORM_EXE);
  // The box is titled with the program's name.
  ::Display* x = session_->screen.X();
  const auto box = FindMappedWindow(x, "fern-noform", 30s);
  ASSERT_TRUE(box) << "no message box; stderr: " << program->StandardError();
  EXPECT_FALSE(FindShownWindow(x, "Form1"));
  EXPECT_TRUE(program->Running()) << "the box waits for the user";
  const Rect r = ClientArea(x, *box);
  // Keys go to the window under the pointer, so it is moved into the box before Return is sent.
  Xdotool(session_->Display(),
          {"mousemove", std::to_string(r.x + r.width / 2), std::to_string(r.y + r.height / 4)});
  Keys(session_->Display(), {"Return"});
  const auto status = program->WaitForExit(20s);
  ASSERT_FALSE(status.Running()) << "the program did not end after the box was closed";
  EXPECT_FALSE(status.Exited(0)) << status;
  // One line, ended the Windows way or the Unix way.
  const std::string error = program->StandardError();
  const std::string sentence = "fern-noform: Form resource \"TFORM1\" of class TForm1 not found.";
  EXPECT_TRUE(error == sentence + "\n" || error == sentence + "\r\n") << error;
}

}  // namespace
}  // namespace wine_test
