#pragma once
// A drawing on every processor, on a thread of its own, in rounds: after each round the picture
// so far is shaded into a frame and handed over, until the budget is reached; then the thread
// ends and the processors are idle. Stop cancels a round in progress within milliseconds.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "explorer/drawing_setup.hpp"
#include "explorer/frame.hpp"
#include "explorer/round_schedule.hpp"
#include "render/drawing.hpp"

namespace explorer {

class LiveDrawing {
 public:
  enum class State { kDrawing, kDone, kStopped, kFailed };

  // Starts at once. `news` is called on the drawing's thread after each frame and at the end;
  // `guess` is the pace (points a second) to plan the first round by. Throws ifs::Error for a
  // picture the library refuses, std::bad_alloc when memory runs out.
  LiveDrawing(std::shared_ptr<const DrawingSetup> setup, std::function<void()> news,
              double guess = 20e6, const RoundTimes& times = {});
  // Stops the drawing.
  ~LiveDrawing();
  LiveDrawing(const LiveDrawing&) = delete;
  LiveDrawing& operator=(const LiveDrawing&) = delete;

  // Cancels the round in progress and waits for the thread; the last frame stays.
  void Stop();

  const std::shared_ptr<const DrawingSetup>& Setup() const { return setup_; }
  // The latest frame; null before the first round is over.
  std::shared_ptr<const Frame> LatestFrame() const;
  State GetState() const { return state_.load(); }
  // Why the drawing failed (the library's sentence), once it has.
  std::string Failure() const;
  // The pace of the last round, points a second; 0 before one is over.
  double Rate() const { return rate_.load(); }

 private:
  void Run();

  std::shared_ptr<const DrawingSetup> setup_;
  std::function<void()> news_;
  double guess_;
  RoundTimes times_;
  render::Drawing drawing_;
  std::chrono::steady_clock::time_point start_;
  std::atomic<State> state_{State::kDrawing};
  std::atomic<double> rate_{0};
  mutable std::mutex mutex_;
  std::shared_ptr<const Frame> frame_;
  std::string failure_;
  std::thread thread_;
};

}  // namespace explorer
