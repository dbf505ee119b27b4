#pragma once
// A picture saved at a size other than the screen's: drawn anew at that size on a thread of its
// own, from the same settings, to the same points a pixel, then written as fern-render writes it.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "explorer/drawing_setup.hpp"
#include "explorer/view_rules.hpp"
#include "render/drawing.hpp"

namespace explorer {

class SaveJob {
 public:
  // Starts at once: the settings of `shown` at `size`, `points` points a pixel of `shown`'s
  // picture drawn; `done` is called on the job's thread once it is over.
  SaveJob(const DrawingSetup& shown, std::uint64_t points, PixelSize size, std::string path,
          std::function<void()> done);
  // Cancels the job and waits for it.
  ~SaveJob();
  SaveJob(const SaveJob&) = delete;
  SaveJob& operator=(const SaveJob&) = delete;

  bool Finished() const { return finished_.load(); }
  const std::string& Path() const { return path_; }
  // Once finished: empty when saved, else why not.
  std::string Problem() const;

 private:
  void Run(std::shared_ptr<const DrawingSetup> setup);

  std::string path_;
  std::function<void()> done_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> cancelled_{false};
  mutable std::mutex mutex_;
  render::Drawing* drawing_ = nullptr;  // while it draws, for a cancel
  std::string problem_;
  std::thread thread_;
};

}  // namespace explorer
