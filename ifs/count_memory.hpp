#pragma once
// Zeroed memory for the counts of a picture. A large block lies in huge pages where the system
// offers them: hits scattered over a picture of many megabytes would otherwise miss the address
// translation at nearly every one. A small one stays in ordinary pages, which a few hits do not
// fill with memory they never use.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

namespace ifs {

// `bytes` of zeroed memory, aligned for any count, until FreeCounts(block, bytes). Throws
// std::bad_alloc when the memory cannot be had. No block for 0 bytes.
void* AllocateCounts(std::size_t bytes);
void FreeCounts(void* block, std::size_t bytes);

// A fixed number of zeroed values of a trivial type in such memory, copied as a whole.
template <class T>
requires std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>
class CountArray {
 public:
  CountArray() = default;
  explicit CountArray(std::size_t size)
      : data_(static_cast<T*>(AllocateCounts(size * sizeof(T)))), size_(size) {}
  CountArray(const CountArray& other) : CountArray(other.size_) {
    if (size_ != 0) std::memcpy(data_, other.data_, size_ * sizeof(T));
  }
  CountArray(CountArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  CountArray& operator=(CountArray other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~CountArray() { FreeCounts(data_, size_ * sizeof(T)); }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  operator std::span<const T>() const { return {data_, size_}; }
  void Clear() {
    if (size_ != 0) std::memset(static_cast<void*>(data_), 0, size_ * sizeof(T));
  }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace ifs
