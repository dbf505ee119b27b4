#pragma once
// A progress line on standard error for renders that take a while: shown only when standard error
// is a terminal, and only once the render has run for a second.

#include <chrono>
#include <cstdint>

namespace fern_render {

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  // `what` names the step ("drawing"), `unit` what is counted ("points"); the quiet second is
  // counted from `render_start`, so that a later step of a long render shows at once.
  Progress(const char* what, const char* unit, std::uint64_t total, Clock::time_point render_start);
  // Called often; writes at most a few times a second.
  void Update(std::uint64_t done);
  // Ends the line, if one was shown, with the count reached.
  void Finish(std::uint64_t done);

 private:
  void Show(std::uint64_t done);

  const char* what_;
  const char* unit_;
  std::uint64_t total_;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point last_;
};

}  // namespace fern_render
