/*
 * Shades a picture into a frame's bytes on several threads, and lends those bytes back as pixel
 * rows. Both directions share one layout, rows top first with no padding between them. ShadeInto
 * fixes the frame's size and channels, which the rows made by RowsOfFrame then report.
 */
#include "explorer/frame.hpp"

#include <atomic>
#include <cstring>

#include "render/picture_rows.hpp"
#include "render/threads.hpp"

namespace explorer {

namespace {

class FrameRows final : public render::PixelRows {
 public:
  explicit FrameRows(const Frame& frame) : frame_(frame) {}
  std::int32_t Width() const override { return static_cast<std::int32_t>(frame_.width); }
  std::int32_t Height() const override { return static_cast<std::int32_t>(frame_.height); }
  int Channels() const override { return frame_.channels; }
  int Depth() const override { return 8; }
  void ReadPixels(std::int32_t y, std::int32_t x, std::int32_t count,
                  std::uint8_t* out) const override {
    // In an RGB frame 100 pixels wide, row 2 from column 5 starts at byte 2 * 300 + 5 * 3 = 615.
    const std::size_t pixel = static_cast<std::size_t>(frame_.channels);
    std::memcpy(out,
                frame_.bytes.data() + static_cast<std::size_t>(y) * frame_.RowBytes() +
                    static_cast<std::size_t>(x) * pixel,
                static_cast<std::size_t>(count) * pixel);
  }

 private:
  const Frame& frame_;
};

}  // namespace

void ShadeInto(Frame& frame, const render::Picture& picture, const ifs::Shading& shading,
               std::uint32_t threads) {
  ifs::Shading eight = shading;
  eight.depth = 8;  // the screen's; the explorer takes no other
  const std::unique_ptr<render::PixelRows> rows = render::RowsOf(picture, eight);
  frame.width = static_cast<std::uint32_t>(rows->Width());
  frame.height = static_cast<std::uint32_t>(rows->Height());
  frame.channels = rows->Channels();
  // RowBytes needs the width and channels set above; the buffer must have its full size before the
  // threads write into it.
  frame.bytes.resize(frame.RowBytes() * frame.height);
  // Bands of rows, several a thread, so that a slow processor holds up the others little.
  const std::uint32_t bands = threads * 4;
  std::atomic<std::uint32_t> next{0};
  render::RunOnThreads(
      threads,
      [&](std::uint32_t) {
        // Each band goes to one thread, and a band ends where the next begins, so no row is shaded
        // twice or needs a lock. With 10 rows and 8 bands, band 3 is rows 3 and 4; with fewer rows
        // than bands some are empty. The product is taken in 64 bits so that it cannot overflow.
        for (std::uint32_t band; (band = next.fetch_add(1)) < bands;) {
          const std::uint32_t first =
              static_cast<std::uint32_t>(std::uint64_t{band} * frame.height / bands);
          const std::uint32_t last =
              static_cast<std::uint32_t>(std::uint64_t{band + 1} * frame.height / bands);
          for (std::uint32_t y = first; y < last; ++y) {
            rows->ReadPixels(static_cast<std::int32_t>(y), 0, rows->Width(),
                             frame.bytes.data() + frame.RowBytes() * y);
          }
        }
      },
      nullptr);
}

std::unique_ptr<render::PixelRows> RowsOfFrame(const Frame& frame) {
  return std::make_unique<FrameRows>(frame);
}

}  // namespace explorer
