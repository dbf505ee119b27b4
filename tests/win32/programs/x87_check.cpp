// Shows that the fern's arithmetic is exact on Windows: the application object has set the x87
// unit to 64-bit precision and rounding to nearest by the time the program runs, a 53-bit setting
// changes the fern's points, and putting the control word right restores them.
// Prints: "startup <control word ok 0/1> seed <s> exact <hash> degraded <hash> repaired <changed
// 0/1> <hash>", where a hash digests the first points of a drawing from seed s.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/random_real.hpp"
#include "fern/fern_iteration.hpp"
#include "platform/forms.hpp"
#include "platform/win32/x87_control.hpp"

namespace {

// Not inlined, and fed through a volatile, so that each call really computes under the control
// word then in force: the compiler does not know that the control word changes the results.
__attribute__((noinline)) std::uint64_t PointsDigest(const volatile std::uint32_t& seed) {
  base::RandomReal random(seed);
  fern::FernPoint point = fern::kFernStart;
  std::uint64_t digest = 1469598103934665603u;  // FNV-1a over the points' bits
  for (int i = 0; i < 100'000; ++i) {
    point = fern::NextFernPoint(point, random.Next());
    unsigned char bytes[2 * sizeof(double)];
    std::memcpy(bytes, &point.x, sizeof(double));
    std::memcpy(bytes + sizeof(double), &point.y, sizeof(double));
    for (unsigned char b : bytes) digest = (digest ^ b) * 1099511628211u;
  }
  return digest;
}

}  // namespace

int main() {
  using namespace platform::win32;
  // The application object exists from the program's start; asking for it keeps it linked in.
  if (Application == nullptr) return 3;
  const std::uint16_t at_start = X87ControlWord();
  const bool startup_ok = (at_start & kX87PrecisionMask) == kX87Precision64 &&
                          (at_start & kX87RoundingMask) == kX87RoundToNearest;
  static volatile std::uint32_t kSeed = 20240611;
  const std::uint64_t exact = PointsDigest(kSeed);
  constexpr std::uint16_t kPrecision53 = 0x0200;
  SetX87ControlWord((at_start & ~kX87PrecisionMask) | kPrecision53);
  const std::uint64_t degraded = PointsDigest(kSeed);
  const bool changed = EnsureExtendedPrecision();
  const std::uint64_t repaired = PointsDigest(kSeed);
  std::printf("startup %d seed %u exact %016llx degraded %016llx repaired %d %016llx\n",
              startup_ok ? 1 : 0, static_cast<unsigned>(kSeed),
              static_cast<unsigned long long>(exact), static_cast<unsigned long long>(degraded),
              changed ? 1 : 0, static_cast<unsigned long long>(repaired));
  return 0;
}
