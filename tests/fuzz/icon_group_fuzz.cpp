// Any bytes either decode into images of the sizes they claim or fail with an EInvalidIcon.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/icon_group.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    for (const TIconImage& image : DecodeIconGroup(std::span(data, size))) {
      if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
        __builtin_trap();
      }
    }
  } catch (const EInvalidIcon&) {
  }
  return 0;
}
