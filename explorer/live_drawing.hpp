#pragma once
// A drawing on every processor, on a thread of its own, in rounds: after each round the picture
// so far is copied and shaded into a frame on a thread of its own while the next round draws,
// until the budget is reached; then both threads end and the processors are idle. Stop cancels a
// round in progress within milliseconds.

#include <atomic>
#include <chrono>
#include <condition_variable>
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
  void Draw();
  void Shade();
  void End(State state, const std::string& failure = "");

  std::shared_ptr<const DrawingSetup> setup_;
  std::function<void()> news_;
  double guess_;
  RoundTimes times_;
  render::Drawing drawing_;
  std::chrono::steady_clock::time_point start_;
  std::atomic<State> state_{State::kDrawing};
  std::atomic<double> rate_{0};
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;
  std::condition_variable drawn_;  // a picture to shade, or the end of the drawing
  // The latest picture drawn and not yet shaded; a newer one takes its place.
  std::optional<render::Picture> unshaded_;
  std::uint64_t unshaded_points_ = 0;
  double unshaded_seconds_ = 0;
  std::optional<State> end_;  // how the drawing ended, once it has
  std::shared_ptr<const Frame> frame_;
  std::string failure_;
  std::thread shader_;
  std::thread drawer_;
};

}  // namespace explorer
