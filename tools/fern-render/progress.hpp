#pragma once
// A progress line on standard error for renders that take a while, shown only when standard error
// is a terminal and only once a render has run for a second.

#include <chrono>
#include <cstdint>

namespace fern_render {

class Progress {
 public:
  explicit Progress(std::uint64_t total);
  // Called often; writes at most a few times a second.
  void Update(std::uint64_t done);
  // Ends the line, if one was shown, with the count reached.
  void Finish(std::uint64_t done);

 private:
  using Clock = std::chrono::steady_clock;
  void Show(std::uint64_t done);

  std::uint64_t total_;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point last_;
};

}  // namespace fern_render
