#include "render/png_writer.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <optional>

#include "render/threads.hpp"

namespace render {

namespace {

// Pictures of up to this many bytes are tried whole both ways; larger ones are tried on a sample
// first, and only where the sample favours the adaptive filters, whole.
constexpr std::size_t kWholeTrialBytes = std::size_t{4} << 20;
// The sample: bands of kSampleBandRows rows, evenly spread, of about kSampleBytes in all.
constexpr std::int32_t kSampleBandRows = 8;
constexpr std::size_t kSampleBytes = std::size_t{1} << 20;

// An encoding's image data is kept until the smaller one is known, up to this much; beyond it,
// only its size is, and the smaller one is encoded a second time, straight into the file.
constexpr std::size_t kKeptBytes = std::size_t{64} << 20;

// The bytes written to a file descriptor, as far as it takes them.
class FileSink final : public PngSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  void Put(const std::uint8_t* bytes, std::size_t size) override {
    while (size > 0 && error_ == 0) {
      const ssize_t n = write(fd_, bytes, size);
      if (n < 0) {
        if (errno != EINTR) error_ = errno;
        continue;
      }
      bytes += n;
      size -= static_cast<std::size_t>(n);
    }
  }
  bool Failed() const override { return error_ != 0; }
  std::string Reason() const { return error_ == 0 ? std::string() : std::strerror(error_); }

 private:
  int fd_;
  int error_ = 0;
};

// One encoding on trial: its header passed on to `header` (or dropped), its image data counted
// and kept while it fits in kKeptBytes.
class TrialSink final : public PngSink {
 public:
  explicit TrialSink(PngSink* header) : header_(header) {}
  void Put(const std::uint8_t* bytes, std::size_t size) override {
    if (!in_data_) {
      if (header_ != nullptr) header_->Put(bytes, size);
      return;
    }
    data_bytes_ += size;
    if (!kept_) return;
    if (data_bytes_ > kKeptBytes) {
      kept_ = false;
      std::vector<std::uint8_t>().swap(data_);
      return;
    }
    data_.insert(data_.end(), bytes, bytes + size);
  }
  void HeaderEnds() override { in_data_ = true; }
  bool Failed() const override { return header_ != nullptr && header_->Failed(); }

  std::uint64_t DataBytes() const { return data_bytes_; }
  bool Kept() const { return kept_; }
  const std::vector<std::uint8_t>& Data() const { return data_; }

 private:
  PngSink* header_;
  bool in_data_ = false;
  bool kept_ = true;
  std::uint64_t data_bytes_ = 0;
  std::vector<std::uint8_t> data_;
};

// Bytes counted, and dropped.
class CountingSink final : public PngSink {
 public:
  void Put(const std::uint8_t*, std::size_t size) override { bytes_ += size; }
  std::uint64_t Bytes() const { return bytes_; }

 private:
  std::uint64_t bytes_ = 0;
};

// Bands of rows spread over a picture, a band every `every` rows, as a picture of their own.
class SampleRows final : public PixelRows {
 public:
  SampleRows(const PixelRows& picture, std::int32_t every) : picture_(picture), every_(every) {}
  std::int32_t Width() const override { return picture_.Width(); }
  std::int32_t Height() const override {
    const std::int32_t h = picture_.Height();
    return h / every_ * kSampleBandRows + std::min(h % every_, kSampleBandRows);
  }
  int Channels() const override { return picture_.Channels(); }
  int Depth() const override { return picture_.Depth(); }
  void ReadPixels(std::int32_t y, std::int32_t x, std::int32_t count,
                  std::uint8_t* out) const override {
    picture_.ReadPixels(y / kSampleBandRows * every_ + y % kSampleBandRows, x, count, out);
  }

 private:
  const PixelRows& picture_;
  std::int32_t every_;
};

// Whether the adaptive filters make a sample of the picture smaller than none do.
bool SampleFavoursFilters(const PixelRows& picture, std::size_t row_bytes) {
  const std::size_t bands = std::max<std::size_t>(1, kSampleBytes / (kSampleBandRows * row_bytes));
  const auto every = static_cast<std::int32_t>(std::max<std::size_t>(
      kSampleBandRows, (static_cast<std::size_t>(picture.Height()) + bands - 1) / bands));
  const SampleRows sample(picture, every);
  CountingSink unfiltered;
  CountingSink adaptive;
  const auto ignore = [](std::uint64_t) {};
  EncodePng(sample, {}, PngFilters::kNone, unfiltered, ignore);
  EncodePng(sample, {}, PngFilters::kAdaptive, adaptive, ignore);
  return adaptive.Bytes() < unfiltered.Bytes();
}

// A picture's rows read once into memory, on two threads, for both encodings to read: its pixels
// are then worked out once, not once an encoding.
class ReadRows final : public PixelRows {
 public:
  // Throws std::bad_alloc.
  explicit ReadRows(const PixelRows& picture)
      : picture_(picture),
        row_bytes_(static_cast<std::size_t>(picture.Width()) * picture.PixelBytes()),
        bytes_(row_bytes_ * static_cast<std::size_t>(picture.Height())) {
    // Bands taken in turn, so that where no second thread can be made the first reads them all.
    constexpr std::int32_t kBandRows = 16;
    std::atomic<std::int32_t> next{0};
    RunOnThreads(
        2,
        [&](std::uint32_t) {
          for (std::int32_t first; (first = next.fetch_add(kBandRows)) < Height();) {
            for (std::int32_t y = first; y < std::min(Height(), first + kBandRows); ++y) {
              picture_.ReadPixels(y, 0, Width(),
                                  bytes_.data() + static_cast<std::size_t>(y) * row_bytes_);
            }
          }
        },
        nullptr);
  }
  std::int32_t Width() const override { return picture_.Width(); }
  std::int32_t Height() const override { return picture_.Height(); }
  int Channels() const override { return picture_.Channels(); }
  int Depth() const override { return picture_.Depth(); }
  void ReadPixels(std::int32_t y, std::int32_t x, std::int32_t count,
                  std::uint8_t* out) const override {
    std::memcpy(out,
                bytes_.data() + static_cast<std::size_t>(y) * row_bytes_ +
                    static_cast<std::size_t>(x) * PixelBytes(),
                static_cast<std::size_t>(count) * PixelBytes());
  }

 private:
  const PixelRows& picture_;
  std::size_t row_bytes_;
  std::vector<std::uint8_t> bytes_;
};

// The image data of an encoding whose header is already out.
class DataOnlySink final : public PngSink {
 public:
  explicit DataOnlySink(PngSink& out) : out_(out) {}
  void Put(const std::uint8_t* bytes, std::size_t size) override {
    if (in_data_) out_.Put(bytes, size);
  }
  void HeaderEnds() override { in_data_ = true; }
  bool Failed() const override { return out_.Failed(); }

 private:
  PngSink& out_;
  bool in_data_ = false;
};

}  // namespace

std::string WritePng(int fd, const PixelRows& picture, const std::vector<PngText>& texts,
                     const std::function<void(std::uint64_t)>& progress) {
  FileSink file(fd);
  const auto height = static_cast<std::uint64_t>(picture.Height());
  const std::size_t row_bytes = static_cast<std::size_t>(picture.Width()) * picture.PixelBytes();
  if (row_bytes > kWholeRowBytes ||
      (row_bytes * static_cast<std::size_t>(picture.Height()) > kWholeTrialBytes &&
       !SampleFavoursFilters(picture, row_bytes))) {
    EncodePng(picture, texts, PngFilters::kNone, file, progress);
    if (!file.Failed()) progress(height);
    return file.Reason();
  }

  std::optional<ReadRows> read;
  if (row_bytes * static_cast<std::size_t>(picture.Height()) <= kWholeTrialBytes) {
    try {
      read.emplace(picture);
    } catch (const std::bad_alloc&) {
      // Each encoding reads the picture itself, as a larger one does.
    }
  }
  const PixelRows& rows = read ? static_cast<const PixelRows&>(*read) : picture;

  // The unfiltered encoding on this thread writes the header; the adaptive one runs beside it.
  // Where no thread can be made for it, or it runs out of memory, the unfiltered one is written.
  TrialSink unfiltered(&file);
  TrialSink adaptive(nullptr);
  bool adaptive_done = false;
  std::exception_ptr unfiltered_failure;
  RunOnThreads(
      2,
      [&](std::uint32_t t) {
        try {
          if (t == 0) {
            EncodePng(rows, texts, PngFilters::kNone, unfiltered, progress);
          } else {
            EncodePng(rows, texts, PngFilters::kAdaptive, adaptive, [](std::uint64_t) {});
            adaptive_done = true;
          }
        } catch (const std::bad_alloc&) {
          if (t == 0) unfiltered_failure = std::current_exception();
        }
      },
      nullptr);
  if (unfiltered_failure) std::rethrow_exception(unfiltered_failure);
  if (file.Failed()) return file.Reason();

  const bool adaptive_smaller = adaptive_done && adaptive.DataBytes() < unfiltered.DataBytes();
  const TrialSink& smaller = adaptive_smaller ? adaptive : unfiltered;
  if (smaller.Kept()) {
    file.Put(smaller.Data().data(), smaller.Data().size());
  } else {
    DataOnlySink data(file);
    EncodePng(rows, texts, adaptive_smaller ? PngFilters::kAdaptive : PngFilters::kNone, data,
              progress);
  }
  if (!file.Failed()) progress(height);
  return file.Reason();
}

}  // namespace render
