#include "explorer/live_drawing.hpp"

#include <exception>
#include <new>

#include "ifs/error.hpp"

namespace explorer {

LiveDrawing::LiveDrawing(std::shared_ptr<const DrawingSetup> setup, std::function<void()> news,
                         double guess, const RoundTimes& times)
    : setup_(std::move(setup)),
      news_(std::move(news)),
      guess_(guess),
      times_(times),
      drawing_(setup_->plan),
      start_(std::chrono::steady_clock::now()),
      thread_([this] { Run(); }) {}

LiveDrawing::~LiveDrawing() {
  Stop();
}

void LiveDrawing::Stop() {
  drawing_.Cancel();
  if (thread_.joinable()) thread_.join();
}

std::shared_ptr<const Frame> LiveDrawing::LatestFrame() const {
  const std::lock_guard lock(mutex_);
  return frame_;
}

std::string LiveDrawing::Failure() const {
  const std::lock_guard lock(mutex_);
  return failure_;
}

void LiveDrawing::Run() {
  const render::Plan& plan = setup_->plan;
  const std::uint64_t budget = plan.chains.points;
  State end = State::kDone;
  try {
    std::uint64_t drawn = 0, last_round = 0;
    for (bool first = true; first || drawn < budget; first = false) {
      const std::uint64_t target =
          NextRoundTarget(drawn, budget, rate_.load(), guess_, last_round, first, times_);
      const auto round_start = std::chrono::steady_clock::now();
      if (!drawing_.DrawTo(target)) {
        end = State::kStopped;
        break;
      }
      const std::chrono::duration<double> round = std::chrono::steady_clock::now() - round_start;
      last_round = target - drawn;
      if (round.count() > 0 && last_round > 0)
        rate_.store(static_cast<double>(last_round) / round.count());
      drawn = target;
      auto frame = std::make_shared<Frame>();
      frame->setup = setup_;
      frame->points = drawn;
      ShadeInto(*frame, drawing_.GetPicture(), plan.shading, plan.threads);
      frame->seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
      {
        const std::lock_guard lock(mutex_);
        frame_ = std::move(frame);
      }
      if (news_) news_();
    }
  } catch (const std::bad_alloc&) {
    const std::lock_guard lock(mutex_);
    failure_ = "not enough memory for the picture";
    end = State::kFailed;
  } catch (const std::exception& error) {
    // The library's sentence: an entry whose points leave the finite numbers, a shading refused.
    const std::lock_guard lock(mutex_);
    failure_ = error.what();
    end = State::kFailed;
  }
  state_.store(end);
  if (news_) news_();
}

}  // namespace explorer
