/*
 * Draws on one thread in rounds and shades on another, so that pictures appear while points are
 * still being added. The drawer leaves a copy in unshaded_ under mutex_, and the shader turns it
 * into frame_ and calls news_. The end travels the same way through end_, and is announced only
 * when no copy is waiting.
 */
#include "explorer/live_drawing.hpp"

#include <exception>
#include <new>

#include "ifs/error.hpp"

namespace explorer {

namespace {

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Members are initialised in the order of their declaration, and the threads use the others at
// once, so the two threads must be declared last.
LiveDrawing::LiveDrawing(std::shared_ptr<const DrawingSetup> setup, std::function<void()> news,
                         double guess, const RoundTimes& times)
    : setup_(std::move(setup)),
      news_(std::move(news)),
      guess_(guess),
      times_(times),
      drawing_(setup_->plan),
      start_(std::chrono::steady_clock::now()),
      shader_([this] { Shade(); }),
      drawer_([this] { Draw(); }) {}

LiveDrawing::~LiveDrawing() {
  Stop();
}

// Cancelling ends the drawer, whose End wakes the shader to finish too. The joinable checks let
// Stop be called again, as the destructor does.
void LiveDrawing::Stop() {
  stopping_.store(true);
  drawing_.Cancel();
  if (drawer_.joinable()) drawer_.join();
  if (shader_.joinable()) shader_.join();
}

std::shared_ptr<const Frame> LiveDrawing::LatestFrame() const {
  const std::lock_guard lock(mutex_);
  return frame_;
}

std::string LiveDrawing::Failure() const {
  const std::lock_guard lock(mutex_);
  return failure_;
}

void LiveDrawing::End(State state, const std::string& failure) {
  const std::lock_guard lock(mutex_);
  end_ = state;
  if (!failure.empty()) failure_ = failure;
  drawn_.notify_all();
}

void LiveDrawing::Draw() {
  const std::uint64_t budget = setup_->plan.chains.points;
  try {
    std::uint64_t drawn = 0, last_round = 0;
    // The first round runs even for a budget of 0, so that there is a picture to show.
    for (bool first = true; first || drawn < budget; first = false) {
      const std::uint64_t target =
          NextRoundTarget(drawn, budget, rate_.load(), guess_, last_round, first, times_);
      const auto round_start = std::chrono::steady_clock::now();
      if (!drawing_.DrawTo(target)) return End(State::kStopped);
      const double round = Since(round_start);
      last_round = target - drawn;
      // 10 million points in half a second give 20 million a second, by which the next target is
      // chosen. A round too short to time leaves the rate as it was.
      if (round > 0 && last_round > 0) rate_.store(static_cast<double>(last_round) / round);
      drawn = target;
      // A copy to shade while the next round draws: the picture may be read only between rounds.
      render::Picture copy = drawing_.GetPicture();
      const std::lock_guard lock(mutex_);
      // Replaces a copy the shader has not taken yet: slow shading skips pictures and does not
      // hold up the drawing.
      unshaded_ = std::move(copy);
      unshaded_points_ = drawn;
      unshaded_seconds_ = Since(start_);
      drawn_.notify_all();
    }
    End(State::kDone);
  } catch (const std::bad_alloc&) {
    End(State::kFailed, "not enough memory for the picture");
  } catch (const std::exception& error) {
    // The library's sentence: an entry whose points leave the finite numbers, say.
    End(State::kFailed, error.what());
  }
}

void LiveDrawing::Shade() {
  const render::Plan& plan = setup_->plan;
  for (bool first = true;; first = false) {
    std::optional<render::Picture> picture;
    auto frame = std::make_shared<Frame>();
    State end;
    {
      std::unique_lock lock(mutex_);
      drawn_.wait(lock, [&] { return unshaded_ || end_; });
      // A waiting picture goes before the end, so the last one is shaded before the state says
      // done. The state is stored before the news, for the listener to find.
      if (!unshaded_) {
        end = *end_;
        lock.unlock();
        state_.store(end);
        if (news_) news_();
        return;
      }
      picture = std::move(unshaded_);
      // A moved-from optional still counts as filled; without this the next wait would return at
      // once with an emptied picture.
      unshaded_.reset();
      frame->points = unshaded_points_;
      frame->seconds = unshaded_seconds_;
    }
    // Once stopping, a copy is dropped unshaded and the loop waits for the end.
    if (stopping_.load()) continue;
    frame->setup = setup_;
    try {
      // The first picture on every processor, to be on the screen soon after the change; the
      // others on one thread beside the drawing's, which keeps the rest.
      ShadeInto(*frame, *picture, plan.shading, first ? plan.threads : 1);
    } catch (const std::exception& error) {
      End(State::kFailed, error.what());
      drawing_.Cancel();
      continue;
    }
    {
      const std::lock_guard lock(mutex_);
      frame_ = std::move(frame);
    }
    // Called after the lock is released, with the frame in place, so that a listener may call
    // LatestFrame straight away.
    if (news_) news_();
  }
}

}  // namespace explorer
