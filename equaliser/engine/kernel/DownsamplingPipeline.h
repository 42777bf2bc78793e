#pragma once

// The two downsampling half-band filters, with the saturation curve, the DC blocker, the mix
// and the transient stage run inside their loop.

#ifndef KORVEL_ENGINE_KERNEL_UNIT
#error "a private header of the engine kernel, included only by its translation units"
#endif

#include "equaliser/engine/kernel/CurveAhead.h"
#include "equaliser/engine/kernel/DcMix.h"
#include "equaliser/engine/kernel/HalfBandPipeline.h"
#include "equaliser/engine/kernel/Lanes.h"
#include "equaliser/engine/kernel/TransientPipeline.h"

#include <algorithm>

namespace {

KERNEL_INLINE V2 Average(V4 chains, double scale) {
  return (Low(chains) + High(chains)) * scale;
}

// What the downsampling loop does to a frame before filtering it: the DC blocker and the mix
// (DcMix), or those and the transient stage (DcMixTransient). Running them inside the loop
// lets their recursions and the transient's square roots overlap the filters' instead of
// taking passes of their own.
enum class Feed { DcMix, DcMixTransient };

// How many frames ahead of the frame being filtered the branch's curve finishes: the DC
// blocker runs one frame ahead, the transient stage's mix kEnvelopeLead frames; even, so mono
// groups start at even frames.
template <Feed F>
constexpr int kCurveLead = F == Feed::DcMix ? 2 : kEnvelopeLead + 2;

// What the downsampler keeps between chunks.
struct DownsamplingLanes {
  HalfBandLanes down1, down2;
  DcMix dcMix;
  TransientPipe transient;
};

// What one chunk's downsampling reads and writes.
struct DownsamplingChunk {
  double* left;
  double* right;  // null for mono
  double* h;      // the filtered 4x signal; the mix and the transient stage write into it
  double* branch; // the saturation branch: the loop writes its curve of h
  int count;      // host frames
  double scale;   // the half-band filters' output scale
  double outputGain;
  // Per host frame while the gains move (RunDownsampling<F, true>), else null.
  const double* outputGains;
  const double* mixes;
  const double* amounts;
};

// The saturation branch's share for one host frame.
template <bool Moving>
KERNEL_INLINE void MixForFrame(const DownsamplingChunk& c, int frame, DcMix& d) {
  if constexpr (Moving) {
    d.mix = c.mixes[frame];
    d.dry = 1.0 - d.mix;
  }
}

// What the downsampling loop carries from one frame to the next.
struct DownsamplingPipe {
  ChainPipe down1, down2;
  DcMix dcMix;
  TransientPipe transient;
  V4 ahead[2];    // the next frame, DC-mixed one frame ahead (Feed::DcMix)
  V4 pendingPair; // the first filter's pair of outputs completed in the previous frame
  V2 firstHalf;   // the first output of the pair in progress
};

template <bool Moving>
KERNEL_INLINE V4 DownsamplingInput(const DownsamplingChunk& c, int sample, DcMix& d) {
  MixForFrame<Moving>(c, sample / 4, d);
  const V2 first = DcMixSample(d, Load2(c.h + 2 * sample), Load2(c.branch + 2 * sample));
  const V2 second = DcMixSample(d, Load2(c.h + 2 * sample + 2), Load2(c.branch + 2 * sample + 2));
  return Join(first, second);
}

// The frame's input to the first filter, after the feed's stages.
template <Feed F, bool Moving>
KERNEL_INLINE void FeedFrame(const DownsamplingChunk& c, DownsamplingPipe& p, int i,
                             V4 (&shaped)[2]) {
  if constexpr (F == Feed::DcMixTransient) {
    if (i < c.count)
      TransientFrame<Moving>(c.h, c.branch, i, c.count, p.dcMix, p.transient, shaped, c.mixes,
                             c.amounts);
  } else if constexpr (F == Feed::DcMix) {
    // The DC blocker runs one frame ahead, so its recursion and the filters'
    // do not wait for each other within a frame.
    if (i < c.count) {
      shaped[0] = p.ahead[0];
      shaped[1] = p.ahead[1];
      if (i + 1 < c.count) {
        p.ahead[0] = DownsamplingInput<Moving>(c, 4 * (i + 1), p.dcMix);
        p.ahead[1] = DownsamplingInput<Moving>(c, 4 * (i + 1) + 2, p.dcMix);
      }
    }
  }
}

// Per frame, two steps of the first filter and one of the second, which
// takes the pair of first-filter outputs completed in the previous frame.
template <bool Masked, Feed F, bool Moving, bool Mono>
KERNEL_INLINE void DownsamplingFrame(const DownsamplingChunk& c, DownsamplingPipe& p,
                                     SectionRing* rings, CurveRing& curve, int i) {
  CurveAheadStep<Mono, kCurveLead<F>>(curve, c.h, c.branch, i, c.count);
  const int k2 = i - kChainLag;
  if (k2 >= 0 && k2 < c.count + kChainLag) {
    const V4 out = SectionStep<Masked>(p.down2, rings + 1, p.pendingPair, k2, c.count);
    if (k2 >= kChainLag) {
      const double gain = Moving ? c.outputGains[k2 - kChainLag] : c.outputGain;
      const V2 result = gain * Average(out, c.scale);
      c.left[k2 - kChainLag] = result[0];
      if (c.right) c.right[k2 - kChainLag] = result[1];
    }
  }
  V4 shaped[2];
  FeedFrame<F, Moving>(c, p, i, shaped);
  for (int half = 0; half < 2; ++half) {
    const int k1 = 2 * i + half;
    if (k1 >= 2 * c.count + kChainLag) break;
    V4 in{};
    if (i < c.count) in = SwapHalves(shaped[half]);
    const V4 out = SectionStep<Masked>(p.down1, rings, in, k1, 2 * c.count);
    const int produced = k1 - kChainLag;
    if (produced < 0) continue;
    if (produced % 2 == 0) {
      p.firstHalf = Average(out, c.scale);
    } else {
      p.pendingPair = Join(Average(out, c.scale), p.firstHalf);
    }
  }
}

// c.right is null exactly when Mono.
template <Feed F, bool Moving, bool Mono>
KERNEL_INLINE void RunDownsampling(const DownsamplingChunk& c, DownsamplingLanes& lanes) {
  CurveRing curve;
  CurveAheadPrime<Mono, kCurveLead<F>>(curve, c.h, c.branch, c.count);
  DownsamplingPipe p{
      {lanes.down1, {}}, {lanes.down2, {}}, lanes.dcMix, lanes.transient, {}, {}, {}};
  if constexpr (F == Feed::DcMixTransient)
    TransientPrime<Moving>(c.h, c.branch, c.count, p.dcMix, p.transient, c.mixes);
  if constexpr (F == Feed::DcMix) {
    if (c.count > 0) {
      p.ahead[0] = DownsamplingInput<Moving>(c, 0, p.dcMix);
      p.ahead[1] = DownsamplingInput<Moving>(c, 2, p.dcMix);
    }
  }
  const int iterations = c.count + 2 * kChainLag;
  constexpr int kFirstFull = 2 * kChainLag;
  for (int i = 0; i < iterations; ++i) {
    if (i >= kFirstFull && i < c.count) {
      SectionRing ringStore[2];
      SectionRing* rings = Opaque(ringStore);
      ToRing(p.down1, rings[0], 2 * i);
      ToRing(p.down2, rings[1], i - kChainLag);
      for (; i < c.count; ++i)
        DownsamplingFrame<false, F, Moving, Mono>(c, p, rings, curve, i);
      FromRing(p.down1, rings[0], 2 * i);
      FromRing(p.down2, rings[1], i - kChainLag);
      --i;
      continue;
    }
    DownsamplingFrame<true, F, Moving, Mono>(c, p, nullptr, curve, i);
  }
  lanes.down1 = p.down1.h;
  lanes.down2 = p.down2.h;
  lanes.dcMix = p.dcMix;
  lanes.transient = p.transient;
}

} // namespace
