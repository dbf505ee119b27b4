#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <memory>
#include <vector>

#include "ifs/group_steps.hpp"

namespace ifs {

#if defined(__GNUC__) && defined(__x86_64__)

namespace {

static_assert(sizeof(SplitCoefficient) == 16 && sizeof(StepLane) == 24 &&
              offsetof(StepLane, maps) == 8 && offsetof(StepLane, points) == 16);

// Steps 1 to count - 1 of every 2D lane in [lanes, end), the lanes in turn at each step, each
// point read from the lane's previous one in memory, so that only the throughput of the
// instructions counts. The favourite map's six coefficients stay on the x87 stack and each
// product reads its coordinate straight from memory, the same exact product as from a register;
// the other maps form their coefficients from the split pairs. Every product, sum and rounding is
// that of StepLanes: (a x + b y) + e, then (c x + d y) + f.
void Steps2D(const ChainTables& tables, const StepLane* lanes, const StepLane* end,
             std::size_t count) {
  const SplitCoefficient* const favourite = tables.Split(tables.Favourite());
  const SplitCoefficient* const maps = tables.Split(0);
  const std::uintptr_t favourite_index = tables.Favourite();
  // Four times the step index: maps[i] lies at it, points[i] at four times it.
  std::uintptr_t four = 4;
  const std::uintptr_t four_end = 4 * count;
  const StepLane* lane;
  std::uintptr_t scratch;  // the lane's maps, then the step's map, then its coefficients
  double* point;           // points[i]
  asm volatile(
      "fldl 80(%[favourite])\n\t"
      "faddl 88(%[favourite])\n\t"  // [f]
      "fldl 64(%[favourite])\n\t"
      "faddl 72(%[favourite])\n\t"  // [d, f]
      "fldl 48(%[favourite])\n\t"
      "faddl 56(%[favourite])\n\t"  // [c, d, f]
      "fldl 32(%[favourite])\n\t"
      "faddl 40(%[favourite])\n\t"  // [e, c, d, f]
      "fldl 16(%[favourite])\n\t"
      "faddl 24(%[favourite])\n\t"  // [b, e, c, d, f]
      "fldl 0(%[favourite])\n\t"
      "faddl 8(%[favourite])\n\t"  // [a, b, e, c, d, f]
      "1:\n\t"
      "mov %[lanes], %[lane]\n\t"
      "2:\n\t"
      "mov 8(%[lane]), %[scratch]\n\t"
      "mov (%[scratch], %[four]), %k[scratch]\n\t"
      "mov 16(%[lane]), %[point]\n\t"
      "lea (%[point], %[four], 4), %[point]\n\t"
      "cmp %[favourite_index], %[scratch]\n\t"
      "jne 5f\n\t"
      "fld %%st(0)\n\t"
      "fmull -16(%[point])\n\t"  // [ax, a, b, e, c, d, f]
      "fld %%st(2)\n\t"
      "fmull -8(%[point])\n\t"   // [by, ax, a, b, e, c, d, f]
      "faddp %%st, %%st(1)\n\t"  // [ax + by, a, b, e, c, d, f]
      "fadd %%st(3), %%st\n\t"   // [ax + by + e, a, b, e, c, d, f]
      "fstpl 0(%[point])\n\t"
      "fld %%st(3)\n\t"
      "fmull -16(%[point])\n\t"  // [cx, a, b, e, c, d, f]
      "fld %%st(5)\n\t"
      "fmull -8(%[point])\n\t"   // [dy, cx, a, b, e, c, d, f]
      "faddp %%st, %%st(1)\n\t"  // [cx + dy, a, b, e, c, d, f]
      "fadd %%st(6), %%st\n\t"   // [cx + dy + f, a, b, e, c, d, f]
      "fstpl 8(%[point])\n\t"
      "3:\n\t"
      "add $24, %[lane]\n\t"
      "cmp %[end], %[lane]\n\t"
      "jne 2b\n\t"
      "add $4, %[four]\n\t"
      "cmp %[four_end], %[four]\n\t"
      "jne 1b\n\t"
      "jmp 6f\n\t"
      "5:\n\t"
      // 96 bytes a map: six split coefficients.
      "lea (%[scratch], %[scratch], 2), %[scratch]\n\t"
      "shl $5, %[scratch]\n\t"
      "add %[maps], %[scratch]\n\t"
      "fldl 0(%[scratch])\n\t"
      "faddl 8(%[scratch])\n\t"
      "fmull -16(%[point])\n\t"  // [ax, ...]
      "fldl 16(%[scratch])\n\t"
      "faddl 24(%[scratch])\n\t"
      "fmull -8(%[point])\n\t"   // [by, ax, ...]
      "faddp %%st, %%st(1)\n\t"  // [ax + by, ...]
      "fldl 32(%[scratch])\n\t"
      "faddl 40(%[scratch])\n\t"
      "faddp %%st, %%st(1)\n\t"  // [ax + by + e, ...]
      "fstpl 0(%[point])\n\t"
      "fldl 48(%[scratch])\n\t"
      "faddl 56(%[scratch])\n\t"
      "fmull -16(%[point])\n\t"  // [cx, ...]
      "fldl 64(%[scratch])\n\t"
      "faddl 72(%[scratch])\n\t"
      "fmull -8(%[point])\n\t"   // [dy, cx, ...]
      "faddp %%st, %%st(1)\n\t"  // [cx + dy, ...]
      "fldl 80(%[scratch])\n\t"
      "faddl 88(%[scratch])\n\t"
      "faddp %%st, %%st(1)\n\t"  // [cx + dy + f, ...]
      "fstpl 8(%[point])\n\t"
      "jmp 3b\n\t"
      "6:\n\t"
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      : [four] "+r"(four), [lane] "=&r"(lane), [scratch] "=&r"(scratch), [point] "=&r"(point)
      : [lanes] "m"(lanes), [end] "m"(end), [four_end] "m"(four_end), [favourite] "r"(favourite),
        [favourite_index] "m"(favourite_index), [maps] "m"(maps)
      : "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

// The same for 3D lanes, every map's twelve coefficients from the split pairs: the x87 stack has
// no room to keep them. Each new coordinate is ((a x + b y) + c z) + t, as in StepLanes.
void Steps3D(const ChainTables& tables, const StepLane* lanes, const StepLane* end,
             std::size_t count) {
  const SplitCoefficient* const maps = tables.Split(0);
  std::uintptr_t step = 1;
  std::uintptr_t point_offset = 24;  // 24 bytes a point
  const std::uintptr_t step_end = count;
  const StepLane* lane;
  std::uintptr_t scratch;
  double* point;
  asm volatile(
      "1:\n\t"
      "mov %[lanes], %[lane]\n\t"
      "2:\n\t"
      "mov 8(%[lane]), %[scratch]\n\t"
      "mov (%[scratch], %[step], 4), %k[scratch]\n\t"
      "mov 16(%[lane]), %[point]\n\t"
      "add %[point_offset], %[point]\n\t"
      // 192 bytes a map: twelve split coefficients.
      "lea (%[scratch], %[scratch], 2), %[scratch]\n\t"
      "shl $6, %[scratch]\n\t"
      "add %[maps], %[scratch]\n\t"
      "fldl 0(%[scratch])\n\t"
      "faddl 8(%[scratch])\n\t"
      "fmull -24(%[point])\n\t"
      "fldl 16(%[scratch])\n\t"
      "faddl 24(%[scratch])\n\t"
      "fmull -16(%[point])\n\t"
      "faddp %%st, %%st(1)\n\t"
      "fldl 32(%[scratch])\n\t"
      "faddl 40(%[scratch])\n\t"
      "fmull -8(%[point])\n\t"
      "faddp %%st, %%st(1)\n\t"
      "fldl 48(%[scratch])\n\t"
      "faddl 56(%[scratch])\n\t"
      "faddp %%st, %%st(1)\n\t"
      "fstpl 0(%[point])\n\t"
      "fldl 64(%[scratch])\n\t"
      "faddl 72(%[scratch])\n\t"
      "fmull -24(%[point])\n\t"
      "fldl 80(%[scratch])\n\t"
      "faddl 88(%[scratch])\n\t"
      "fmull -16(%[point])\n\t"
      "faddp %%st, %%st(1)\n\t"
      "fldl 96(%[scratch])\n\t"
      "faddl 104(%[scratch])\n\t"
      "fmull -8(%[point])\n\t"
      "faddp %%st, %%st(1)\n\t"
      "fldl 112(%[scratch])\n\t"
      "faddl 120(%[scratch])\n\t"
      "faddp %%st, %%st(1)\n\t"
      "fstpl 8(%[point])\n\t"
      "fldl 128(%[scratch])\n\t"
      "faddl 136(%[scratch])\n\t"
      "fmull -24(%[point])\n\t"
      "fldl 144(%[scratch])\n\t"
      "faddl 152(%[scratch])\n\t"
      "fmull -16(%[point])\n\t"
      "faddp %%st, %%st(1)\n\t"
      "fldl 160(%[scratch])\n\t"
      "faddl 168(%[scratch])\n\t"
      "fmull -8(%[point])\n\t"
      "faddp %%st, %%st(1)\n\t"
      "fldl 176(%[scratch])\n\t"
      "faddl 184(%[scratch])\n\t"
      "faddp %%st, %%st(1)\n\t"
      "fstpl 16(%[point])\n\t"
      "add $24, %[lane]\n\t"
      "cmp %[end], %[lane]\n\t"
      "jne 2b\n\t"
      "add $24, %[point_offset]\n\t"
      "inc %[step]\n\t"
      "cmp %[step_end], %[step]\n\t"
      "jne 1b\n\t"
      : [step] "+r"(step), [point_offset] "+r"(point_offset), [lane] "=&r"(lane),
        [scratch] "=&r"(scratch), [point] "=&r"(point)
      : [lanes] "m"(lanes), [end] "m"(end), [step_end] "m"(step_end), [maps] "m"(maps)
      : "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

// A lone 2D chain, which waits on its own latency at every step: its point stays on the x87 stack
// instead of going through memory. The products and c x + d y are formed at 64-bit precision as
// in StepLanes; the exact coordinates are the last sums at 64 bits, stored as doubles (off the
// chain), and the chained ones the same sums at 53 bits, which round once where the exact path
// rounds twice. The two differ only where the 64-bit sum lies exactly halfway between two doubles
// or beyond the doubles' range; the chain goes on from its own value when that compares equal to
// the stored double, which is then that double exactly (a zero's sign is the same in both, being
// the same add of the same operands, and +0 and -0 never meet there), and from the stored double
// otherwise (NaN included): a branch almost always predicted. Steps 0 to count - 1 from `from`.
void LoneSteps2D(const ChainTables& tables, const double* from, const std::uint32_t* maps,
                 double* points, std::size_t count) {
  std::uint16_t saved;
  asm volatile("fnstcw %0" : "=m"(saved));
  // Rounding to nearest and the exception masks kept; only the precision changes. The words live
  // in a line of their own, away from the stack and the points.
  alignas(64) static thread_local std::uint16_t words[32];
  words[0] = static_cast<std::uint16_t>(saved | 0x0300);
  words[1] = static_cast<std::uint16_t>((saved & ~0x0300) | 0x0200);
  const std::uint16_t* control_words = words;
  const SplitCoefficient* const coefficients = tables.Split(0);
  const std::uint32_t* const end = maps + count;
  std::uintptr_t map;  // the step's map, then its coefficients
  asm volatile(
      "fldcw 0(%[cw])\n\t"
      "fldl 8(%[from])\n\t"
      "fldl 0(%[from])\n\t"  // [x, y]
      // The loop and its changes of the control word at fixed places in the lines of code, as
      // the fern's lone chain has them.
      ".p2align 6\n\t"
      "1:\n\t"
      "mov (%[maps]), %k[map]\n\t"
      // 96 bytes a map: six split coefficients.
      "lea (%[map], %[map], 2), %[map]\n\t"
      "shl $5, %[map]\n\t"
      "add %[coefficients], %[map]\n\t"
      "fldl 0(%[map])\n\t"
      "faddl 8(%[map])\n\t"     // [a, x, y]
      "fmul %%st(1), %%st\n\t"  // [ax, x, y]
      "fldl 16(%[map])\n\t"
      "faddl 24(%[map])\n\t"     // [b, ax, x, y]
      "fmul %%st(3), %%st\n\t"   // [by, ax, x, y]
      "faddp %%st, %%st(1)\n\t"  // [ax + by, x, y]
      "fldl 48(%[map])\n\t"
      "faddl 56(%[map])\n\t"     // [c, sx, x, y]
      "fmulp %%st, %%st(2)\n\t"  // [sx, cx, y]
      "fldl 64(%[map])\n\t"
      "faddl 72(%[map])\n\t"     // [d, sx, cx, y]
      "fmulp %%st, %%st(3)\n\t"  // [sx, cx, dy]
      "fxch %%st(1)\n\t"         // [cx, sx, dy]
      "faddp %%st, %%st(2)\n\t"  // [sx, sy]   sy = cx + dy
      "fldl 32(%[map])\n\t"
      "faddl 40(%[map])\n\t"    // [e, sx, sy]
      "fld %%st(1)\n\t"         // [sx, e, sx, sy]
      "fadd %%st(1), %%st\n\t"  // [sx + e, e, sx, sy]
      "fstpl 0(%[out])\n\t"     // exact x'
      "fldl 80(%[map])\n\t"
      "faddl 88(%[map])\n\t"    // [f, e, sx, sy]
      "fld %%st(3)\n\t"         // [sy, f, e, sx, sy]
      "fadd %%st(1), %%st\n\t"  // [sy + f, f, e, sx, sy]
      "fstpl 8(%[out])\n\t"     // exact y'
      ".p2align 4\n\t"
      "fldcw 2(%[cw])\n\t"
      "faddp %%st, %%st(3)\n\t"  // [e, sx, y']
      "faddp %%st, %%st(1)\n\t"  // [x', y']
      "fldcw 0(%[cw])\n\t"
      "fldl 0(%[out])\n\t"
      "fucomip %%st(1), %%st\n\t"
      "jne 3f\n\t"
      "jp 3f\n\t"
      "fldl 8(%[out])\n\t"
      "fucomip %%st(2), %%st\n\t"
      "jne 3f\n\t"
      "jp 3f\n\t"
      "2:\n\t"
      "add $4, %[maps]\n\t"
      "add $16, %[out]\n\t"
      "cmp %[end], %[maps]\n\t"
      "jne 1b\n\t"
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      "fldcw %[saved]\n\t"
      "jmp 4f\n\t"
      "3:\n\t"  // the chain resumes from the exact point
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      "fldl 8(%[out])\n\t"
      "fldl 0(%[out])\n\t"
      "jmp 2b\n\t"
      "4:\n\t"
      : [maps] "+r"(maps), [out] "+r"(points), [map] "=&r"(map)
      : [end] "m"(end), [coefficients] "m"(coefficients), [from] "r"(from), [cw] "r"(control_words),
        [saved] "m"(saved)
      : "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

std::uint16_t ControlWord() {
  std::uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](double x, double y) {
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
  });
}

// Orbits of a 2D and a 3D system under both paths, eight lanes each. The coefficients are
// extended values no double holds, so that the split pairs must add exactly at 64-bit precision:
// an emulator that computes the x87's arithmetic otherwise (valgrind's, in doubles) is used only
// where it still gives both paths the same points.
bool StepsWorkHere() {
  for (const Dimensions dimensions : {Dimensions::k2D, Dimensions::k3D}) {
    Entry entry{"check", dimensions, MapList(dimensions), 1, ""};
    for (int m = 0; m < 3; ++m) {
      AffineMap map{};
      for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j) map.linear[k][j] = (0.1L * (k + 1) - 0.07L * (j + m)) / 3;
        map.translation[k] = 0.3L * (m - k) + 1e-3L / 7;
      }
      map.weight = 1 / 3.0L;
      entry.maps.push_back(map);
    }
    const ChainTables tables(entry);
    if (!tables.SplitsExactly()) return false;
    constexpr std::size_t kLanes = 8, kSteps = 2000;
    const std::size_t size = kSteps * tables.Dimensions();
    std::vector<std::uint32_t> maps(kLanes * kSteps);
    std::uint32_t state = 1;
    for (std::uint32_t& map : maps) map = ((state = state * 1664525u + 1013904223u) >> 16) % 3;
    std::vector<double> plain(kLanes * size), ours(kLanes * size);
    const std::array<double, 3> from{0.5, -0.25, 0.125};
    std::array<StepLane, kLanes> plain_lanes, our_lanes;
    for (std::size_t c = 0; c < kLanes; ++c) {
      plain_lanes[c] = {from.data(), maps.data() + c * kSteps, plain.data() + c * size};
      our_lanes[c] = {from.data(), maps.data() + c * kSteps, ours.data() + c * size};
    }
    StepLanes(tables, plain_lanes.data(), kLanes, kSteps);
    StepLanesOnX87(tables, our_lanes.data(), kLanes, kSteps);
    if (!SameBits(plain, ours)) return false;
    // Each lane alone too: a lone chain takes its own path.
    std::fill(ours.begin(), ours.end(), 0.0);
    for (std::size_t c = 0; c < kLanes; ++c) StepLanesOnX87(tables, &our_lanes[c], 1, kSteps);
    if (!SameBits(plain, ours)) return false;
  }
  return true;
}

}  // namespace

bool X87StepsApply(const ChainTables& tables) {
  static const bool works = StepsWorkHere();
  return works && (ControlWord() & 0x0300) == 0x0300 && tables.SplitsExactly();
}

void StepLanesOnX87(const ChainTables& tables, const StepLane* lanes, std::size_t chains,
                    std::size_t count) {
  if (count == 0) return;
  if (chains == 1 && !tables.ThreeD()) {
    return LoneSteps2D(tables, lanes[0].from, lanes[0].maps, lanes[0].points, count);
  }
  // The first step starts from each lane's own point, outside the buffers.
  StepLanes(tables, lanes, chains, 1);
  if (count == 1) return;
  if (tables.ThreeD()) {
    Steps3D(tables, lanes, lanes + chains, count);
  } else {
    Steps2D(tables, lanes, lanes + chains, count);
  }
}

#else

bool X87StepsApply(const ChainTables&) {
  return false;
}

void StepLanesOnX87(const ChainTables&, const StepLane*, std::size_t, std::size_t) {}

#endif

}  // namespace ifs
