#pragma once

// The saturation curve, out = (u - 1) / (u + 0.9) with u = e^(3 atan(in)), in four steps
// (CurveSteps), each a short chain of dependent operations: the kernel runs them several
// frames apart (CurveAhead.h), RunCurve one after the other. Every vector width runs the same
// operations lane for lane, so both ways and all widths give the same bits.

#ifndef KORVEL_ENGINE_KERNEL_UNIT
#error "a private header of the engine kernel, included only by its translation units"
#endif

#include "equaliser/engine/kernel/VectorMath.h"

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

// The curve in this build's widest vector: eight lanes with AVX-512, four with AVX2, two on
// plain x86-64. Every width runs the same operations lane for lane, so all give the same bits.
#if defined(__AVX512F__)
using CurveVector = double __attribute__((vector_size(64)));
#elif defined(__AVX2__)
using CurveVector = double __attribute__((vector_size(32)));
#else
using CurveVector = double __attribute__((vector_size(16)));
#endif

// The build's curve over count samples, a multiple of 4, one vector at a time: the widest
// vector where it fits, four lanes for the rest.
KORVEL_ALWAYS_INLINE void RunCurve(double* out, const double* in, int count) {
  using Steps = CurveSteps<CurveVector>;
  constexpr int kLanes = sizeof(CurveVector) / sizeof(double);
  const int wide = count - count % kLanes;
  for (int j = 0; j < wide; j += kLanes)
    StoreVector(out + j, Steps::Curve(LoadVector<CurveVector>(in + j)));
  if constexpr (kLanes > 4) {
    using V4 = double __attribute__((vector_size(32)));
    for (int j = wide; j < count; j += 4)
      StoreVector(out + j, CurveSteps<V4>::Curve(LoadVector<V4>(in + j)));
  }
}

} // namespace
