#pragma once

// The oversampler's half-band filters in lanes, with their four section pairs
// skewed in time, and the rings that keep their section inputs in memory.

#ifndef KORVEL_ENGINE_KERNEL_UNIT
#error "a private header of the engine kernel, included only by its translation units"
#endif

#include "equaliser/engine/HalfBandFilter.h"
#include "equaliser/engine/kernel/Lanes.h"

namespace {

constexpr double kZeros[HalfBandFilter::kMaxCoefs] = {};
constexpr int kSectionPairs = 4; // the oversampler's filters have eight sections

struct HalfBandLanes {
  V4 c[kSectionPairs], x[kSectionPairs], y[kSectionPairs];
};

KERNEL_INLINE void LoadHalfBand(HalfBandLanes& h, const HalfBandFilter& l,
                                const HalfBandFilter* r) {
  const double* xl = l.XState();
  const double* yl = l.YState();
  const double* xr = r ? r->XState() : kZeros;
  const double* yr = r ? r->YState() : kZeros;
  for (int p = 0; p < kSectionPairs; ++p) {
    h.c[p] = Pair(l.Coefs()[2 * p], l.Coefs()[2 * p + 1]);
    h.x[p] = V4{xl[2 * p], xr[2 * p], xl[2 * p + 1], xr[2 * p + 1]};
    h.y[p] = V4{yl[2 * p], yr[2 * p], yl[2 * p + 1], yr[2 * p + 1]};
  }
}

KERNEL_INLINE void StoreHalfBand(const HalfBandLanes& h, HalfBandFilter& l, HalfBandFilter* r) {
  for (int p = 0; p < kSectionPairs; ++p) {
    l.XState()[2 * p] = h.x[p][0];
    l.XState()[2 * p + 1] = h.x[p][2];
    l.YState()[2 * p] = h.y[p][0];
    l.YState()[2 * p + 1] = h.y[p][2];
    if (r) {
      r->XState()[2 * p] = h.x[p][1];
      r->XState()[2 * p + 1] = h.x[p][3];
      r->YState()[2 * p] = h.y[p][1];
      r->YState()[2 * p + 1] = h.y[p][3];
    }
  }
}

// A half-band filter whose four section pairs are skewed in time: at step k
// pair p works on input k - p, so the four updates of a step are independent
// and overlap. The output of step k belongs to input k - 3. A masked step
// (the first and last three of a run) leaves pairs outside 0..count-1 alone.
struct ChainPipe {
  HalfBandLanes h;
  V4 q[kSectionPairs - 1];
};

constexpr int kChainLag = kSectionPairs - 1;

template <bool Masked>
KERNEL_INLINE V4 PipeStep(ChainPipe& c, V4 in, int k, int count) {
  const V4 inputs[kSectionPairs] = {in, c.q[0], c.q[1], c.q[2]};
  V4 t[kSectionPairs];
  for (int p = 0; p < kSectionPairs; ++p) {
    t[p] = Flush((inputs[p] - c.h.y[p]) * c.h.c[p] + c.h.x[p]);
    if (!Masked || (k - p >= 0 && k - p < count)) {
      c.h.x[p] = inputs[p];
      c.h.y[p] = t[p];
    }
  }
  c.q[0] = t[0];
  c.q[1] = t[1];
  c.q[2] = t[2];
  return t[3];
}

// The same filter with each section pair's previous input kept in memory
// instead of in registers. Pair p's input at step k is pair p-1's output of
// step k-1, so a two-step ring of the pairs' inputs holds every x state; read
// back a step later they cost no latency, and the registers are left to the
// recursive values (with x and q in registers as well, the compiler spilled
// the recursive values of the second upsampling filter, and each step waited
// on a store read back). Used where no step is masked.
struct SectionRing {
  V4 input[2][kSectionPairs]; // [step & 1][pair]
};

// Moves the x and q states into the ring before step k, and back after the
// steps before k.
KERNEL_INLINE void ToRing(const ChainPipe& c, SectionRing& r, int k) {
  for (int p = 0; p < kSectionPairs; ++p)
    r.input[(k - 1) & 1][p] = c.h.x[p];
  for (int p = 1; p < kSectionPairs; ++p)
    r.input[k & 1][p] = c.q[p - 1];
}
KERNEL_INLINE void FromRing(ChainPipe& c, const SectionRing& r, int k) {
  for (int p = 0; p < kSectionPairs; ++p)
    c.h.x[p] = r.input[(k - 1) & 1][p];
  for (int p = 1; p < kSectionPairs; ++p)
    c.q[p - 1] = r.input[k & 1][p];
}

KERNEL_INLINE V4 RingStep(HalfBandLanes& h, SectionRing& r, V4 in, int k) {
  V4* const now = r.input[k & 1];
  V4* const before = r.input[(k - 1) & 1]; // step k-1's inputs; step k+1's once read
  V4 t[kSectionPairs];
  for (int p = 0; p < kSectionPairs; ++p) {
    const V4 x = p == 0 ? in : now[p];
    t[p] = Flush((x - h.y[p]) * h.c[p] + before[p]);
    h.y[p] = t[p];
  }
  now[0] = in;
  for (int p = 1; p < kSectionPairs; ++p)
    before[p] = t[p - 1];
  return t[kSectionPairs - 1];
}

// A step of either form: the ring form where no step is masked.
template <bool Masked>
KERNEL_INLINE V4 SectionStep(ChainPipe& c, SectionRing* ring, V4 in, int k, int count) {
  if constexpr (Masked)
    return PipeStep<true>(c, in, k, count);
  else
    return RingStep(c.h, *ring, in, k);
}

// Rings reached through a pointer that passes an empty asm statement: the
// compiler cannot see which object it points to and keeps it in memory. Where
// a loop unrolls the steps, the slots' indices are constants, and it would
// otherwise turn the rings back into spilled registers.
template <typename T>
KERNEL_INLINE T* Opaque(T* rings) {
  asm("" : "+r"(rings));
  return rings;
}

} // namespace
