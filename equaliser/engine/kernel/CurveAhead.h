#pragma once

// The saturation curve inside the downsampling loop: a frame's curve is evaluated a few frames
// before the DC blocker takes it, in the four steps of CurveSteps, kCurveStepLead frames apart.
// The curve is bound by the multiply-add units and the downsampling filters by their
// recursions; in one loop each fills the other's idle units, and spread over several frames, a
// sample's long chain of dependent operations never holds up the loop.

#ifndef KORVEL_ENGINE_KERNEL_UNIT
#error "a private header of the engine kernel, included only by its translation units"
#endif

#include "equaliser/engine/kernel/CurveSteps.h"

namespace {

constexpr int kCurveStepLead = 2; // frames, even
constexpr int kCurveRingSlots = 16;

// The steps' results between steps, eight samples a slot: z and the reduced angle share one,
// as do base and the exponent's shifted rounding.
struct CurveRing {
  alignas(64) double z[8 * kCurveRingSlots];
  alignas(64) double base[8 * kCurveRingSlots];
  alignas(64) double extra[8 * kCurveRingSlots];
  alignas(64) double ratio[8 * kCurveRingSlots];
};

// The even lanes of a then b: the left samples of interleaved stereo.
template <typename V>
KERNEL_INLINE V EvenLanes(V a, V b) {
  if constexpr (sizeof(V) == 64)
    return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
  else if constexpr (sizeof(V) == 32)
    return __builtin_shufflevector(a, b, 0, 2, 4, 6);
  else
    return __builtin_shufflevector(a, b, 0, 2);
}

// v's first (Half 0) or second (Half 1) half, each value followed by a zero.
template <int Half, typename V>
KERNEL_INLINE V WithZeros(V v) {
  constexpr int kLanes = sizeof(V) / sizeof(double);
  constexpr int o = Half * kLanes / 2; // the first lane taken
  constexpr int z = kLanes;            // a lane of the zero vector
  if constexpr (kLanes == 8)
    return __builtin_shufflevector(v, V{}, o, z, o + 1, z, o + 2, z, o + 3, z);
  else if constexpr (kLanes == 4)
    return __builtin_shufflevector(v, V{}, o, z, o + 1, z);
  else
    return __builtin_shufflevector(v, V{}, o, z);
}

// The curve runs on groups of eight samples of the interleaved 4x signal: a stereo frame (four
// samples of two channels), or the left samples of two mono frames. A mono group's branch is
// its eight results, each followed by a zero: the right lanes run on silence, whose curve is
// zero again, and the only place a right lane meets the left one is the transient detector,
// which takes their magnitudes, so the sign of those zeros never matters.
template <bool Mono>
struct CurveGroups {
  static constexpr int kFrames = Mono ? 2 : 1;

  // A group's samples j to j + lanes - 1. In a mono group whose second frame is not in the
  // chunk (not whole), that frame's samples are zeros.
  template <typename V>
  KERNEL_INLINE static V Load(const double* h, int first, int j, bool whole) {
    const double* p = h + 8 * first;
    if constexpr (Mono) {
      constexpr int kLanes = sizeof(V) / sizeof(double);
      const int lo = 2 * j, hi = 2 * j + kLanes; // where the two source vectors start
      return EvenLanes(whole || lo < 8 ? LoadVector<V>(p + lo) : V{},
                       whole || hi < 8 ? LoadVector<V>(p + hi) : V{});
    } else {
      return LoadVector<V>(p + j);
    }
  }
  template <typename V>
  KERNEL_INLINE static void Store(double* branch, int first, int j, V v, bool whole) {
    double* p = branch + 8 * first;
    if constexpr (Mono) {
      constexpr int kLanes = sizeof(V) / sizeof(double);
      const int lo = 2 * j, hi = 2 * j + kLanes;
      if (whole || lo < 8) StoreVector(p + lo, WithZeros<0>(v));
      if (whole || hi < 8) StoreVector(p + hi, WithZeros<1>(v));
    } else {
      StoreVector(p + j, v);
    }
  }
};

// The curve's work for loop iteration i: the group starting at frame i + Lead finishes, and
// the groups kCurveStepLead, 2 kCurveStepLead and 3 kCurveStepLead frames after it take their
// earlier steps. Mono groups start at even frames, so odd iterations have nothing to do.
// Frames outside 0..count-1 are left alone.
template <bool Mono, int Lead>
KERNEL_INLINE void CurveAheadStep(CurveRing& ring, const double* h, double* branch, int i,
                                  int count) {
  using Groups = CurveGroups<Mono>;
  static_assert(Lead % Groups::kFrames == 0 && kCurveStepLead % Groups::kFrames == 0);
  static_assert(3 * kCurveStepLead / Groups::kFrames < kCurveRingSlots,
                "the ring holds the groups between their first step and their last");
  if (i % Groups::kFrames != 0) return;
  using V = CurveVector;
  using Steps = CurveSteps<V>;
  constexpr int kLanes = sizeof(V) / sizeof(double);
  const int finish = i + Lead;
  const int angle = finish + kCurveStepLead;
  const int ratio = angle + kCurveStepLead;
  const int reduce = ratio + kCurveStepLead;
  const auto slot = [](int first) { return 8 * (first / Groups::kFrames % kCurveRingSlots); };
  const auto whole = [count](int first) { return first + Groups::kFrames <= count; };
  if (reduce >= 0 && reduce < count) {
    const int r = slot(reduce);
    for (int j = 0; j < 8; j += kLanes) {
      const vector_math::AtanReduced<V> v =
          Steps::Reduce(Groups::template Load<V>(h, reduce, j, whole(reduce)));
      StoreVector(ring.z + r + j, v.z);
      StoreVector(ring.base + r + j, v.base);
      StoreVector(ring.extra + r + j, v.extra);
    }
  }
  if (ratio >= 0 && ratio < count) {
    const int r = slot(ratio);
    for (int j = 0; j < 8; j += kLanes)
      StoreVector(ring.ratio + r + j, Steps::Ratio(LoadVector<V>(ring.z + r + j)));
  }
  if (angle >= 0 && angle < count) {
    const int r = slot(angle);
    for (int j = 0; j < 8; j += kLanes) {
      const vector_math::AtanReduced<V> v = {LoadVector<V>(ring.z + r + j),
                                             LoadVector<V>(ring.base + r + j),
                                             LoadVector<V>(ring.extra + r + j)};
      V shift;
      StoreVector(ring.z + r + j, Steps::Angle(v, LoadVector<V>(ring.ratio + r + j), shift));
      StoreVector(ring.base + r + j, shift);
    }
  }
  if (finish >= 0 && finish < count) {
    const int r = slot(finish);
    for (int j = 0; j < 8; j += kLanes)
      Groups::Store(branch, finish, j,
                    Steps::Finish(LoadVector<V>(ring.z + r + j), LoadVector<V>(ring.base + r + j)),
                    whole(finish));
  }
}

// Frames 0 to Lead - 1 finished, and the later ones on their way, as the loop's first
// iteration expects.
template <bool Mono, int Lead>
KERNEL_INLINE void CurveAheadPrime(CurveRing& ring, const double* h, double* branch, int count) {
  for (int i = -Lead - 3 * kCurveStepLead; i < 0; ++i)
    CurveAheadStep<Mono, Lead>(ring, h, branch, i, count);
}

} // namespace
