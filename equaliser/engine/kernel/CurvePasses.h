#pragma once

// The saturation curve, out = (u - 1) / (u + 0.9) with u = e^(3 atan(in)), over a buffer in
// passes (CurvePasses) and one vector at a time (CurveSteps), the same operations in both, so
// the kernel can evaluate it either way and get the same bits.

#ifndef KORVEL_ENGINE_KERNEL_UNIT
#error "a private header of the engine kernel, included only by its translation units"
#endif

#include "equaliser/engine/kernel/VectorMath.h"

#include <algorithm>

namespace {

template <typename V>
KORVEL_ALWAYS_INLINE V LoadVector(const double* p) {
  V v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

template <typename V>
KORVEL_ALWAYS_INLINE void StoreVector(double* p, V v) {
  __builtin_memcpy(p, &v, sizeof v);
}

// The curve's four steps, each a short chain of dependent operations.
template <typename V>
struct CurveSteps {
  KORVEL_ALWAYS_INLINE static vector_math::AtanReduced<V> Reduce(V x) {
    return vector_math::AtanReduce(x);
  }
  KORVEL_ALWAYS_INLINE static V Ratio(V z) { return vector_math::AtanRatio(z); }
  // The exponent's reduced argument; shift receives its shifted rounding.
  KORVEL_ALWAYS_INLINE static V Angle(const vector_math::AtanReduced<V>& r, V ratio, V& shift) {
    const V angle = 3.0 * vector_math::AtanFinish(r, ratio);
    return vector_math::ExpReduce(angle, shift);
  }
  KORVEL_ALWAYS_INLINE static V Finish(V reduced, V shift) {
    const vector_math::ExpParts<V> u = vector_math::ExpFinish(reduced, shift);
    const V zero = V{} * 0.0;
    return vector_math::MulAdd(u.mantissa, u.scale, zero - 1.0) /
           vector_math::MulAdd(u.mantissa, u.scale, zero + 0.9);
  }
  KORVEL_ALWAYS_INLINE static V Curve(V x) {
    const vector_math::AtanReduced<V> r = Reduce(x);
    V shift;
    const V reduced = Angle(r, Ratio(r.z), shift);
    return Finish(reduced, shift);
  }
};

constexpr int kCurvePassLength = 256;

// Several passes per piece of the buffer, one step each, so the processor
// overlaps many samples: one long chain per sample fills its scheduler and
// leaves the units idle. count is a multiple of the vector's lanes.
template <typename V>
KORVEL_ALWAYS_INLINE void CurvePasses(double* out, const double* in, int count) {
  using Steps = CurveSteps<V>;
  constexpr int kLanes = sizeof(V) / sizeof(double);
  alignas(64) double z[kCurvePassLength];
  alignas(64) double base[kCurvePassLength];
  alignas(64) double extra[kCurvePassLength];
  alignas(64) double ratio[kCurvePassLength];
  for (int start = 0; start < count; start += kCurvePassLength) {
    const int n = std::min(kCurvePassLength, count - start);
    const double* x = in + start;
    double* y = out + start;
    for (int j = 0; j < n; j += kLanes) {
      const vector_math::AtanReduced<V> r = Steps::Reduce(LoadVector<V>(x + j));
      StoreVector(z + j, r.z);
      StoreVector(base + j, r.base);
      StoreVector(extra + j, r.extra);
    }
    for (int j = 0; j < n; j += kLanes)
      StoreVector(ratio + j, Steps::Ratio(LoadVector<V>(z + j)));
    // y holds the exponent's reduced argument and base its shifted rounding
    // until the last pass.
    for (int j = 0; j < n; j += kLanes) {
      const vector_math::AtanReduced<V> r = {LoadVector<V>(z + j), LoadVector<V>(base + j),
                                             LoadVector<V>(extra + j)};
      V shift;
      StoreVector(y + j, Steps::Angle(r, LoadVector<V>(ratio + j), shift));
      StoreVector(base + j, shift);
    }
    for (int j = 0; j < n; j += kLanes)
      StoreVector(y + j, Steps::Finish(LoadVector<V>(y + j), LoadVector<V>(base + j)));
  }
}

// The curve in this build's widest vector: eight lanes with AVX-512, four with AVX2, two on
// plain x86-64. Every width runs the same operations lane for lane, so all give the same bits.
#if defined(__AVX512F__)
using CurveVector = double __attribute__((vector_size(64)));
#elif defined(__AVX2__)
using CurveVector = double __attribute__((vector_size(32)));
#else
using CurveVector = double __attribute__((vector_size(16)));
#endif

// The build's curve over count samples, a multiple of 4: the widest vector where it fits, four
// lanes for the rest.
KORVEL_ALWAYS_INLINE void RunCurve(double* out, const double* in, int count) {
  constexpr int kLanes = sizeof(CurveVector) / sizeof(double);
  const int wide = count - count % kLanes;
  CurvePasses<CurveVector>(out, in, wide);
  if constexpr (kLanes > 4)
    CurvePasses<double __attribute__((vector_size(32)))>(out + wide, in + wide, count - wide);
}

} // namespace
