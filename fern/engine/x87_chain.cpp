#include "fern/engine/x87_chain.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>

#include "fern/engine/fast_chains.hpp"
#include "fern/map_table.hpp"

namespace fern {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

namespace {

// An extended coefficient as the sum of two doubles, its leading 53 bits and the rest (11 bits at
// most, so the sum at 64-bit precision is the coefficient itself): two double loads and an add
// cost the processor less throughput than one extended load.
struct SplitCoefficient {
  double high, low;
};
constexpr SplitCoefficient Split(long double v) {
  const double high = static_cast<double>(v);
  return {high, static_cast<double>(v - high)};
}
struct SplitMap {
  SplitCoefficient a, b, c, d, f;
};
constexpr SplitMap SplitOf(const ExtendedMap& m) {
  return {Split(m.a), Split(m.b), Split(m.c), Split(m.d), Split(m.f)};
}
constexpr std::array<SplitMap, 4> kSplitMaps = {
    SplitOf(kExtendedMaps[0]), SplitOf(kExtendedMaps[1]), SplitOf(kExtendedMaps[2]),
    SplitOf(kExtendedMaps[3])};

constexpr bool SplitsAreExact() {
  for (std::size_t k = 0; k < 4; ++k) {
    const ExtendedMap& m = kExtendedMaps[k];
    const SplitMap& s = kSplitMaps[k];
    for (auto [v, split] : {std::pair{m.a, s.a}, std::pair{m.b, s.b}, std::pair{m.c, s.c},
                            std::pair{m.d, s.d}, std::pair{m.f, s.f}}) {
      if (static_cast<long double>(split.high) + split.low != v) return false;
    }
  }
  return true;
}
static_assert(SplitsAreExact());

// Runs `count` (at least 1) steps from `start`. The x87 stack holds the chained x and y; per step
// the four products and c x + d y are formed at 64-bit precision as in NextFernPoint; the exact
// coordinates are the last sums at 64 bits, stored as doubles (off the chain), and the chained
// ones the same sums at 53 bits, which round once where the exact path rounds twice (a change
// between two fixed control words does not wait for the chain). The two differ only where the
// 64-bit sum lies exactly halfway between two doubles, or beyond the ends of the doubles' range;
// the chain goes on from its own value when that compares equal to the stored double, which is
// then that double exactly (a zero's sign is the same in both, being the same add of the same
// operands), and from the stored double otherwise: a branch almost always predicted.
void RunSteps(FernPoint start, const std::uint32_t* outputs, FernPoint* points, std::size_t count) {
  std::uint16_t saved;
  asm volatile("fnstcw %0" : "=m"(saved));
  // Rounding to nearest and the exception masks kept; only the precision changes.
  // The two words live apart from the stack, in a line of their own: read next to the chain's
  // stores, this processor was seen to stall at each change of the control word.
  alignas(64) static thread_local std::uint16_t words[32];
  words[0] = static_cast<std::uint16_t>(saved | 0x0300);
  words[1] = static_cast<std::uint16_t>((saved & ~0x0300) | 0x0200);
  const std::uint16_t* control_words = words;
  const std::uint32_t* const end = outputs + count;
  const SplitMap* map;  // the step's map, a scratch register
  const SplitMap* const maps = kSplitMaps.data();
  std::uintptr_t index;
  asm volatile(
      "fldcw 0(%[cw])\n\t"
      "fldl %[y0]\n\t"
      "fldl %[x0]\n\t"  // [x, y]
      // The loop and its changes of the control word at fixed places in the lines of code: as
      // they fell in some builds, this processor took some 500 cycles a step over them.
      ".p2align 6\n\t"
      "1:\n\t"
      // The map's index in integers, off the chain: one more for each limit the output exceeds
      // (the carry of output - (limit + 1) is clear then).
      "mov (%[outputs]), %k[map]\n\t"
      "xor %[index], %[index]\n\t"
      "cmp %[limit1], %k[map]\n\t"
      "sbb $-1, %[index]\n\t"
      "cmp %[limit2], %k[map]\n\t"
      "sbb $-1, %[index]\n\t"
      "cmp %[limit3], %k[map]\n\t"
      "sbb $-1, %[index]\n\t"
      "imul %[map_size], %[index], %[map]\n\t"
      "add %[maps], %[map]\n\t"
      "fldl 0(%[map])\n\t"
      "faddl 8(%[map])\n\t"     // [a, x, y]
      "fmul %%st(1), %%st\n\t"  // [ax, x, y]
      "fldl 16(%[map])\n\t"
      "faddl 24(%[map])\n\t"    // [b, ax, x, y]
      "fmul %%st(3), %%st\n\t"  // [by, ax, x, y]
      "fldl 32(%[map])\n\t"
      "faddl 40(%[map])\n\t"     // [c, by, ax, x, y]
      "fmulp %%st, %%st(3)\n\t"  // [by, ax, cx, y]
      "fldl 48(%[map])\n\t"
      "faddl 56(%[map])\n\t"     // [d, by, ax, cx, y]
      "fmulp %%st, %%st(4)\n\t"  // [by, ax, cx, dy]
      "fxch %%st(2)\n\t"         // [cx, ax, by, dy]
      "faddp %%st, %%st(3)\n\t"  // [ax, by, s]   s = cx + dy
      "fld %%st(0)\n\t"          // [ax, ax, by, s]
      "fadd %%st(2), %%st\n\t"   // [ax + by, ax, by, s]
      "fstpl 0(%[out])\n\t"      // exact x'
      "fldl 64(%[map])\n\t"
      "faddl 72(%[map])\n\t"    // [f, ax, by, s]
      "fld %%st(0)\n\t"         // [f, f, ax, by, s]
      "fadd %%st(4), %%st\n\t"  // [s + f, f, ax, by, s]
      "fstpl 8(%[out])\n\t"     // exact y'
      ".p2align 4\n\t"
      "fldcw 2(%[cw])\n\t"
      "faddp %%st, %%st(3)\n\t"  // [ax, by, y']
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
      "add $4, %[outputs]\n\t"
      "add %[point_size], %[out]\n\t"
      "cmp %[end], %[outputs]\n\t"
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
      : [outputs] "+r"(outputs), [out] "+r"(points), [map] "=&r"(map), [index] "=&r"(index)
      : [end] "m"(end), [maps] "rm"(maps), [x0] "m"(start.x), [y0] "m"(start.y),
        [cw] "r"(control_words), [saved] "m"(saved), [limit1] "i"(kFernMapLimits[0] + 1),
        [limit2] "i"(kFernMapLimits[1] + 1), [limit3] "i"(kFernMapLimits[2] + 1),
        [map_size] "i"(sizeof(SplitMap)), [point_size] "i"(sizeof(FernPoint))
      : "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

bool SameBits(FernPoint a, FernPoint b) {
  return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
         std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y);
}

// The first step of a run where the single form of the maps differs from NextFernPoint, its
// point recomputed; `count` when there is none. That needs a negative y, which the fern never
// has: one pass over the signs settles it.
std::size_t FirstPlainStep(FernPoint start, const std::uint32_t* outputs, FernPoint* points,
                           std::size_t count) {
  if (!AnyNegativeY(start, points, count)) return count;
  for (std::size_t i = 0; i < count; ++i) {
    const FernPoint from = i == 0 ? start : points[i - 1];
    if (StemMapNeedsPlainStep(from, outputs[i])) {
      points[i] = PlainStep(from, outputs[i]);
      return i;
    }
  }
  return count;
}

void Advance(FernPoint start, const std::uint32_t* outputs, FernPoint* points, std::size_t count) {
  for (std::size_t done = 0; done < count;) {
    const std::size_t run = count - done;
    RunSteps(start, outputs + done, points + done, run);
    // The points hold up to a step the single form gets wrong; the chain resumes after it.
    done += std::min(run, FirstPlainStep(start, outputs + done, points + done, run) + 1);
    start = points[done - 1];
  }
}

// One step of the plain path through memory: the point is read from `from` and written, rounded
// to doubles, to `to`. For chains interleaved, whose latencies overlap, so that only the
// throughput of the instructions counts.
inline void StepThroughMemory(const SplitMap& m, const FernPoint& from, FernPoint& to) {
  asm("fldl %[x]\n\t"
      "fldl 0(%[m])\n\t"
      "faddl 8(%[m])\n\t"       // [a, x]
      "fmul %%st(1), %%st\n\t"  // [ax, x]
      "fldl %[y]\n\t"           // [y, ax, x]
      "fldl 16(%[m])\n\t"
      "faddl 24(%[m])\n\t"       // [b, y, ax, x]
      "fmul %%st(1), %%st\n\t"   // [by, y, ax, x]
      "faddp %%st, %%st(2)\n\t"  // [y, ax + by, x]
      "fxch %%st(1)\n\t"         // [ax + by, y, x]
      "fstpl %[new_x]\n\t"       // [y, x]
      "fldl 48(%[m])\n\t"
      "faddl 56(%[m])\n\t"
      "fmulp %%st, %%st(1)\n\t"  // [dy, x]
      "fldl 32(%[m])\n\t"
      "faddl 40(%[m])\n\t"
      "fmulp %%st, %%st(2)\n\t"  // [dy, cx]
      "faddp %%st, %%st(1)\n\t"  // [cx + dy]
      "fldl 64(%[m])\n\t"
      "faddl 72(%[m])\n\t"
      "faddp %%st, %%st(1)\n\t"  // [cx + dy + f]
      "fstpl %[new_y]\n\t"
      : [new_x] "=m"(to.x), [new_y] "=m"(to.y)
      : [m] "r"(&m), [x] "m"(from.x), [y] "m"(from.y)
      : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

// One of the interleaved chains: its generator outputs and its points, step i from points[i - 1]
// by outputs[i] to points[i].
struct InterleavedLane {
  const std::uint32_t* outputs;
  FernPoint* points;
};

// Steps 1 to count - 1 of every lane in [lanes, end), the lanes in turn at each step, the points
// through memory, so that only the throughput of the instructions counts. Most steps take the
// first map: its five coefficients stay on the x87 stack and each product reads its coordinate
// straight from memory, which is the same exact product as from a register; the other maps form
// their coefficients from the split pairs, as StepThroughMemory does. The branch between the two
// is not predictable, but it depends on the outputs alone, off the chains. Returns whether a step
// took the stem map from a negative y (or -0).
bool RunInterleavedSteps(const InterleavedLane* lanes, const InterleavedLane* end,
                         std::size_t count) {
  bool stem_from_negative = false;
  const SplitMap& first = kSplitMaps[0];
  const SplitMap* const others = &kSplitMaps[1];
  // Twice the step index: points[i] lies at 8 times it, outputs[i] at 2 times it.
  std::uintptr_t twice = 2;
  const std::uintptr_t twice_end = 2 * count;
  const InterleavedLane* lane;
  std::uintptr_t output;  // the lane's outputs, then outputs[i]
  FernPoint* point;       // points[i]
  std::uintptr_t map;     // the other map's index, then its coefficients
  asm volatile(
      "fldl 64+%[first]\n\t"
      "faddl 72+%[first]\n\t"
      "fldl 48+%[first]\n\t"
      "faddl 56+%[first]\n\t"
      "fldl 32+%[first]\n\t"
      "faddl 40+%[first]\n\t"
      "fldl 16+%[first]\n\t"
      "faddl 24+%[first]\n\t"
      "fldl %[first]\n\t"
      "faddl 8+%[first]\n\t"  // [a, b, c, d, f]
      "1:\n\t"
      "mov %[lanes], %[lane]\n\t"
      "2:\n\t"
      "mov (%[lane]), %[output]\n\t"
      "mov (%[output], %[twice], 2), %k[output]\n\t"
      "mov %c[points_offset](%[lane]), %[point]\n\t"
      "lea (%[point], %[twice], 8), %[point]\n\t"
      "cmp %[limit1], %k[output]\n\t"
      "jae 5f\n\t"
      "fld %%st(0)\n\t"
      "fmull -16(%[point])\n\t"  // [ax, a, b, c, d, f]
      "fld %%st(2)\n\t"
      "fmull -8(%[point])\n\t"   // [by, ax, a, b, c, d, f]
      "faddp %%st, %%st(1)\n\t"  // [ax + by, a, b, c, d, f]
      "fstpl 0(%[point])\n\t"
      "fld %%st(2)\n\t"
      "fmull -16(%[point])\n\t"  // [cx, a, b, c, d, f]
      "fld %%st(4)\n\t"
      "fmull -8(%[point])\n\t"   // [dy, cx, a, b, c, d, f]
      "faddp %%st, %%st(1)\n\t"  // [cx + dy, a, b, c, d, f]
      "fadd %%st(5), %%st\n\t"   // [cx + dy + f, a, b, c, d, f]
      "fstpl 8(%[point])\n\t"
      "3:\n\t"
      "add %[lane_size], %[lane]\n\t"
      "cmp %[end], %[lane]\n\t"
      "jne 2b\n\t"
      "add $2, %[twice]\n\t"
      "cmp %[twice_end], %[twice]\n\t"
      "jne 1b\n\t"
      "jmp 6f\n\t"
      "5:\n\t"
      // The stem map from a negative y (or -0) is where the single form may differ.
      "cmp %[limit3], %k[output]\n\t"
      "jb 7f\n\t"
      "testb $0x80, -1(%[point])\n\t"
      "jz 7f\n\t"
      "movb $1, %[stem_from_negative]\n\t"
      "7:\n\t"
      // The other maps' index in integers, 0 to 2: one more for each further limit exceeded.
      "xor %[map], %[map]\n\t"
      "cmp %[limit2], %k[output]\n\t"
      "sbb $-1, %[map]\n\t"
      "cmp %[limit3], %k[output]\n\t"
      "sbb $-1, %[map]\n\t"
      "imul %[map_size], %[map], %[map]\n\t"
      "add %[others], %[map]\n\t"
      "fldl 0(%[map])\n\t"
      "faddl 8(%[map])\n\t"
      "fmull -16(%[point])\n\t"  // [ax, ...]
      "fldl 16(%[map])\n\t"
      "faddl 24(%[map])\n\t"
      "fmull -8(%[point])\n\t"   // [by, ax, ...]
      "faddp %%st, %%st(1)\n\t"  // [ax + by, ...]
      "fstpl 0(%[point])\n\t"
      "fldl 32(%[map])\n\t"
      "faddl 40(%[map])\n\t"
      "fmull -16(%[point])\n\t"  // [cx, ...]
      "fldl 48(%[map])\n\t"
      "faddl 56(%[map])\n\t"
      "fmull -8(%[point])\n\t"   // [dy, cx, ...]
      "faddp %%st, %%st(1)\n\t"  // [cx + dy, ...]
      "fldl 64(%[map])\n\t"
      "faddl 72(%[map])\n\t"
      "faddp %%st, %%st(1)\n\t"  // [cx + dy + f, ...]
      "fstpl 8(%[point])\n\t"
      "jmp 3b\n\t"
      "6:\n\t"
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      : [twice] "+r"(twice), [lane] "=&r"(lane), [output] "=&r"(output), [point] "=&r"(point),
        [map] "=&r"(map), [stem_from_negative] "+m"(stem_from_negative)
      : [lanes] "m"(lanes), [end] "m"(end), [twice_end] "m"(twice_end), [first] "m"(first),
        [others] "m"(others), [limit1] "i"(kFernMapLimits[0] + 1),
        [limit2] "i"(kFernMapLimits[1] + 1), [limit3] "i"(kFernMapLimits[2] + 1),
        [map_size] "i"(sizeof(SplitMap)), [lane_size] "i"(sizeof(InterleavedLane)),
        [points_offset] "i"(offsetof(InterleavedLane, points))
      : "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
  return stem_from_negative;
}

// The chain leans on the x87's precision control, which an emulator (valgrind's, for one) may
// ignore: it is used only where it gives the plain path's points for an orbit with halfway cases.
bool ChainWorksHere() {
  constexpr std::size_t kPoints = 20'000;
  std::array<std::uint32_t, kPoints> outputs;
  std::uint32_t state = 1;
  for (std::uint32_t& u : outputs) u = state = state * 1664525u + 1013904223u;
  std::array<FernPoint, kPoints> points;
  Advance(kFernStart, outputs.data(), points.data(), kPoints);
  FernPoint p = kFernStart;
  for (std::size_t i = 0; i < kPoints; ++i) {
    p = PlainStep(p, outputs[i]);
    if (!SameBits(p, points[i])) return false;
  }
  return true;
}

}  // namespace

bool HasX87Chain() {
  static const bool works = ChainWorksHere();
  return works;
}

void AdvanceOnX87(FernPoint start, const std::uint32_t* outputs, FernPoint* points,
                  std::size_t count) {
  Advance(start, outputs, points, count);
}

bool AdvanceInterleavedOnX87(std::size_t chains, const FernPoint* from,
                             const std::uint32_t* const* outputs, FernPoint* const* points,
                             std::size_t count) {
  if (count == 0) return false;
  std::array<InterleavedLane, kMaxInterleaved> lanes;
  bool stem_from_negative = false;
  for (std::size_t c = 0; c < chains; ++c) {
    StepThroughMemory(kSplitMaps[FernMapForOutput(outputs[c][0]) - 1], from[c], points[c][0]);
    stem_from_negative |= StemMapNeedsPlainStep(from[c], outputs[c][0]);
    lanes[c] = {outputs[c], points[c]};
  }
  if (count > 1)
    stem_from_negative |= RunInterleavedSteps(lanes.data(), lanes.data() + chains, count);
  return stem_from_negative;
}

#else

bool HasX87Chain() {
  return false;
}

void AdvanceOnX87(FernPoint, const std::uint32_t*, FernPoint*, std::size_t) {}

bool AdvanceInterleavedOnX87(std::size_t, const FernPoint*, const std::uint32_t* const*,
                             FernPoint* const*, std::size_t) {
  return true;
}

#endif

}  // namespace fern
