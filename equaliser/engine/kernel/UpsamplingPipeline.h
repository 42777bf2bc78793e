#pragma once

// The two upsampling half-band filters, one step of the first and two of the
// second per host frame.

#ifndef KORVEL_ENGINE_KERNEL_UNIT
#error "a private header of the engine kernel, included only by its translation units"
#endif

#include "equaliser/engine/kernel/HalfBandPipeline.h"
#include "equaliser/engine/kernel/Lanes.h"

namespace {

// Both steps in one loop: per frame, one step of the first filter and two of
// the second, which takes the first filter's output of the previous frame.
// Frames while the pipelines fill and drain run here, with masked steps; the
// others run FullUpsamplingFrame.
KERNEL_INLINE void MaskedUpsamplingFrame(double* h, const double* work, int i, int count,
                                         ChainPipe& up1, ChainPipe& up2, V4& lastUp1) {
  const V4 fromUp1 = lastUp1;
  if (i < count + kChainLag) {
    const V4 in = i < count ? Twice(Load2(work + 2 * i)) : V4{};
    lastUp1 = PipeStep<true>(up1, in, i, count);
  }
  for (int half = 0; half < 2; ++half) {
    const int k = 2 * (i - kChainLag - 1) + half;
    if (k < 0 || k >= 2 * count + kChainLag) continue;
    const V4 in = k < 2 * count ? Twice(half == 0 ? Low(fromUp1) : High(fromUp1)) : V4{};
    const V4 out = PipeStep<true>(up2, in, k, 2 * count);
    if (k >= kChainLag) Store4(h + 4 * (k - kChainLag), out);
  }
}

// A frame where no step is masked, with the section inputs in rings.
KERNEL_INLINE void FullUpsamplingFrame(double* h, const double* work, int i, HalfBandLanes& up1,
                                       HalfBandLanes& up2, SectionRing& ring1, SectionRing& ring2,
                                       V4& lastUp1) {
  const V4 fromUp1 = lastUp1;
  lastUp1 = RingStep(up1, ring1, Twice(Load2(work + 2 * i)), i);
  for (int half = 0; half < 2; ++half) {
    const int k = 2 * (i - kChainLag - 1) + half;
    const V4 out = RingStep(up2, ring2, Twice(half == 0 ? Low(fromUp1) : High(fromUp1)), k);
    Store4(h + 4 * (k - kChainLag), out);
  }
}

KERNEL_INLINE void RunUpsampling(double* h, const double* work, int count, HalfBandLanes& up1State,
                                 HalfBandLanes& up2State) {
  ChainPipe up1{up1State, {}}, up2{up2State, {}};
  V4 lastUp1{};
  const int iterations = count + 2 * kChainLag;
  constexpr int kFirstFull = 2 * kChainLag;
  for (int i = 0; i < iterations; ++i) {
    if (i >= kFirstFull && i < count) {
      SectionRing rings[2];
      SectionRing* r = Opaque(rings);
      SectionRing& ring1 = r[0];
      SectionRing& ring2 = r[1];
      ToRing(up1, ring1, i);
      ToRing(up2, ring2, 2 * (i - kChainLag - 1));
      for (; i < count; ++i)
        FullUpsamplingFrame(h, work, i, up1.h, up2.h, ring1, ring2, lastUp1);
      FromRing(up1, ring1, i);
      FromRing(up2, ring2, 2 * (i - kChainLag - 1));
      --i;
      continue;
    }
    MaskedUpsamplingFrame(h, work, i, count, up1, up2, lastUp1);
  }
  up1State = up1.h;
  up2State = up2.h;
}

} // namespace
