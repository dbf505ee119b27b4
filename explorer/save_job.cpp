/*
 * Draws the shown picture again at another size and saves it, on a thread that the SaveJob owns.
 * The constructor scales the settings and starts Run, which draws, shades, writes the file, stores
 * the outcome and then calls back. The mutex guards the outcome and the pointer through which the
 * destructor cancels a drawing in progress.
 */
#include "explorer/save_job.hpp"

#include <cmath>
#include <exception>
#include <new>

#include "explorer/png_saving.hpp"
#include "render/picture_rows.hpp"

namespace explorer {

namespace {

std::shared_ptr<const DrawingSetup> SetupAt(const DrawingSetup& shown, std::uint64_t points,
                                            PixelSize size) {
  render::RenderOptions options = shown.options;
  // Keeps the density: 1,000,000 points on 500 by 400 pixels are 5 a pixel, so 1000 by 800 gets
  // 4,000,000, up to kMaxPoints.
  const long double per_pixel =
      static_cast<long double>(points) /
      (static_cast<long double>(shown.options.width) * shown.options.height);
  options.width = static_cast<std::int32_t>(size.width);
  options.height = static_cast<std::int32_t>(size.height);
  options.points = static_cast<std::uint64_t>(std::min<long double>(
      render::kMaxPoints,
      std::round(per_pixel * size.width * static_cast<long double>(size.height))));
  return MakeSetup(shown.entries, shown.entry, options, shown.palette, shown.seed);
}

}  // namespace

SaveJob::SaveJob(const DrawingSetup& shown, std::uint64_t points, PixelSize size, std::string path,
                 std::function<void()> done)
    : path_(std::move(path)), done_(std::move(done)) {
  // The settings are made here, so that a size the library refuses is told at once.
  thread_ = std::thread([this, setup = SetupAt(shown, points, size)] { Run(setup); });
}

SaveJob::~SaveJob() {
  // Set before the lock is taken, so that no cancel is lost: either the drawing is registered and
  // cancelled here, or Registration finds the flag set when it registers.
  cancelled_.store(true);
  {
    const std::lock_guard lock(mutex_);
    if (drawing_ != nullptr) drawing_->Cancel();
  }
  if (thread_.joinable()) thread_.join();
}

std::string SaveJob::Problem() const {
  const std::lock_guard lock(mutex_);
  return problem_;
}

void SaveJob::Run(std::shared_ptr<const DrawingSetup> setup) {
  std::string problem;
  try {
    render::Drawing drawing(setup->plan);
    // Known to the destructor only while it lives, so that a cancel never reaches it after.
    struct Registration {
      SaveJob& job;
      Registration(SaveJob& j, render::Drawing& d) : job(j) {
        const std::lock_guard lock(job.mutex_);
        job.drawing_ = &d;
        if (job.cancelled_.load()) d.Cancel();
      }
      ~Registration() {
        const std::lock_guard lock(job.mutex_);
        job.drawing_ = nullptr;
      }
    };
    bool drawn;
    {
      const Registration registration(*this, drawing);
      drawn = drawing.DrawTo(setup->plan.chains.points);
    }
    if (!drawn) {
      problem = "the save was cancelled.";
    } else {
      const std::unique_ptr<render::PixelRows> rows =
          render::RowsOf(drawing.GetPicture(), setup->plan.shading);
      problem = SavePng(path_, *rows, setup->Texts(setup->plan.chains.points));
    }
  } catch (const std::bad_alloc&) {
    problem = "not enough memory for a picture of that size.";
  } catch (const std::exception& error) {
    problem = std::string(error.what()) + ".";
  }
  {
    const std::lock_guard lock(mutex_);
    problem_ = problem;
  }
  // Set after the problem is stored, so that whoever sees Finished() true reads the final outcome.
  finished_.store(true);
  // Runs on the job's own thread, so it must not destroy the job: the destructor would then join
  // the thread it runs on.
  if (done_) done_();
}

}  // namespace explorer
