/*
 * Keeps one terminal line up to date by rewriting it in place. Update limits how often it is
 * drawn, and Finish draws the final count and moves to the next line.
 */
#include "tools/fern-render/progress.hpp"

#include <unistd.h>

#include <cstdio>

namespace fern_render {

namespace {
constexpr auto kQuietTime = std::chrono::seconds(1);
constexpr auto kInterval = std::chrono::milliseconds(250);
}  // namespace

Progress::Progress(const char* what, const char* unit, std::uint64_t total,
                   Clock::time_point render_start)
    : what_(what),
      unit_(unit),
      total_(total),
      enabled_(isatty(STDERR_FILENO) == 1),
      start_(render_start),
      last_(render_start) {}

void Progress::Update(std::uint64_t done) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  // Until a line is shown only the quiet second counts; after that, lines are at least 250 ms
  // apart, so one at 1.0 s is followed at 1.25 s or later.
  if (now - start_ < kQuietTime || (shown_ && now - last_ < kInterval)) return;
  last_ = now;
  shown_ = true;
  Show(done);
}

void Progress::Finish(std::uint64_t done) {
  if (!shown_) return;
  Show(done);
  std::fputc('\n', stderr);
  shown_ = false;
}

void Progress::Show(std::uint64_t done) {
  // An empty step counts as complete, which avoids dividing by zero.
  const double percent =
      total_ == 0 ? 100.0 : 100.0 * static_cast<double>(done) / static_cast<double>(total_);
  std::fprintf(stderr, "\rfern-render: %s %5.1f%% of %llu %s", what_, percent,
               static_cast<unsigned long long>(total_), unit_);
  std::fflush(stderr);
}

}  // namespace fern_render
