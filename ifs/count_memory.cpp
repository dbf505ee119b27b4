#include "ifs/count_memory.hpp"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ifs {
namespace {

#if defined(__linux__)
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// From this size on, a block of counts takes huge pages: its hits would reach more pages than the
// processor's translation buffers hold.
constexpr std::size_t kHugeFrom = std::size_t{8} << 20;

// The block's bytes rounded up to whole huge pages, so that its last page can be one too.
std::size_t MappedBytes(std::size_t bytes) {
  return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}
#endif

}  // namespace

void* AllocateCounts(std::size_t bytes) {
  if (bytes == 0) return nullptr;
#if defined(__linux__)
  if (bytes >= kHugeFrom) {
    if (bytes > SIZE_MAX - 2 * kHugePage) throw std::bad_alloc();
    const std::size_t mapped = MappedBytes(bytes);
    // A huge page must start at a multiple of its size: the mapping takes one more, and the
    // parts before and after the aligned block are given back.
    const std::size_t reserved = mapped + kHugePage;
    void* const region =
        mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(region);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
    if (aligned > start) munmap(region, aligned - start);
    const std::uintptr_t end = aligned + mapped;
    if (start + reserved > end) munmap(reinterpret_cast<void*>(end), start + reserved - end);
    // Only advice: without huge pages the counts are the same, only slower to reach.
    madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
  }
#endif
  void* const block = std::calloc(bytes, 1);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void FreeCounts(void* block, std::size_t bytes) {
  if (block == nullptr) return;
#if defined(__linux__)
  if (bytes >= kHugeFrom) {
    munmap(block, MappedBytes(bytes));
    return;
  }
#endif
  std::free(block);
}

}  // namespace ifs
