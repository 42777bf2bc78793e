#pragma once

// The engine kernel's vector types and lane helpers. Like every header in
// kernel/, it is included only by the kernel's three translation units (plain
// x86-64, AVX2 with FMA, AVX-512), each compiled for its instruction set: the
// helpers are forced inline and in an unnamed namespace, so each build gets its own copy.

#ifndef KORVEL_ENGINE_KERNEL_UNIT
#error "a private header of the engine kernel, included only by its translation units"
#endif

#include "equaliser/engine/BandFilters.h"
#include "equaliser/engine/kernel/VectorMath.h"

#include <cstdint>

namespace {

// How the lanes are used:
// - host-rate and 4x signals are stored interleaved, left then right, so one
//   two-lane vector is one sample of both channels;
// - a half-band filter runs its two all-pass chains for both channels in one
//   four-lane vector {chain 0 L, chain 0 R, chain 1 L, chain 1 R};
// - the band filters run {stage 1 L, stage 1 R, stage 2 L, stage 2 R}, with
//   stage 2 eight samples behind stage 1 and each filter one sample behind the
//   one before it, so the eight recursions of an iteration are independent and
//   their latencies overlap. The arithmetic per sample and filter is that of
//   the filter classes (ShelfTick, SecondOrderTick), in the same order;
// - the transient stage assumes the engine's shapes (exponents -0.5 and 1)
//   and evaluates its gain in an equivalent form, equal to rounding.

using V2 = double __attribute__((vector_size(16)));
using V4 = double __attribute__((vector_size(32)));
using M2 = std::int64_t __attribute__((vector_size(16)));
using M4 = std::int64_t __attribute__((vector_size(32)));

#define KERNEL_INLINE KORVEL_ALWAYS_INLINE

KERNEL_INLINE V4 Load4(const double* p) {
  V4 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
KERNEL_INLINE void Store4(double* p, V4 v) {
  __builtin_memcpy(p, &v, sizeof v);
}
KERNEL_INLINE V2 Load2(const double* p) {
  V2 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
KERNEL_INLINE void Store2(double* p, V2 v) {
  __builtin_memcpy(p, &v, sizeof v);
}
KERNEL_INLINE V2 Low(V4 v) {
  return __builtin_shufflevector(v, v, 0, 1);
}
KERNEL_INLINE V2 High(V4 v) {
  return __builtin_shufflevector(v, v, 2, 3);
}
KERNEL_INLINE V4 Join(V2 a, V2 b) {
  return __builtin_shufflevector(a, b, 0, 1, 2, 3);
}
KERNEL_INLINE V4 Twice(V2 a) {
  return Join(a, a);
}
KERNEL_INLINE V4 SwapHalves(V4 v) {
  return __builtin_shufflevector(v, v, 2, 3, 0, 1);
}
KERNEL_INLINE V4 Pair(double a, double b) {
  return V4{a, a, b, b};
}
KERNEL_INLINE V4 Splat(double a) {
  return V4{a, a, a, a};
}
// m ? a : b with bit operations, which every x86-64 has for four lanes.
KERNEL_INLINE V4 Sel(M4 m, V4 a, V4 b) {
  return __builtin_bit_cast(V4, (__builtin_bit_cast(M4, a) & m) | (__builtin_bit_cast(M4, b) & ~m));
}
KERNEL_INLINE V4 Flush(V4 r) {
  return (r + kDenormalFlush) - kDenormalFlush;
}

} // namespace
