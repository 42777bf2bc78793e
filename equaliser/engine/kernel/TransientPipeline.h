#pragma once

// The transient stage inside the downsampling loop: envelopes ahead of the
// frame being filtered, gains in blocks, the gain applied in registers.

#ifndef KORVEL_ENGINE_KERNEL_UNIT
#error "a private header of the engine kernel, included only by its translation units"
#endif

#include "equaliser/engine/TransientShaper.h"
#include "equaliser/engine/kernel/DcMix.h"
#include "equaliser/engine/kernel/Lanes.h"

#include <algorithm>

namespace {

// The envelopes and gains wait in rings of 16 frames (the envelopes run at most
// eight frames ahead), which keeps the stage's working set in the first-level
// cache.
constexpr int kTransientRing = 64; // samples
constexpr int kTransientRingMask = kTransientRing - 1;

KERNEL_INLINE void TransientEnvelopes(const double* h, int from, const TransientShaper::Settings& s,
                                      TransientShaper::Envelopes& e, double* medium, double* fast,
                                      double* slow) {
  for (int j = from; j < from + 4; ++j) {
    const double d = std::max(__builtin_fabs(h[2 * j]), __builtin_fabs(h[2 * j + 1]));
    e.medium = (1.0 - s.mediumCoef) * d + s.mediumCoef * e.medium;
    e.fast = (1.0 - s.fastCoef) * d + s.fastCoef * e.fast;
    e.slow = (1.0 - s.slowCoef) * d + s.slowCoef * e.slow;
    medium[j & kTransientRingMask] = e.medium;
    fast[j & kTransientRingMask] = e.fast;
    slow[j & kTransientRingMask] = e.slow;
  }
}

// max(1, s/m)^1 * max(1, f/m)^-0.5 with s, f, m the square roots of the
// envelopes, rewritten with two square roots instead of four (the square-root
// unit is the bottleneck here): sqrt(max(1, slow/medium) / sqrt(max(1,
// fast/medium))). The ratios are capped at 1e300 so a medium envelope deep in
// the subnormal range cannot turn them infinite; the plain form stays finite
// there too, and below the cap the two agree to rounding.
KERNEL_INLINE void TransientCandidates(int from, int to, const double* medium, const double* fast,
                                       const double* slow, double* candidate) {
  // A plain loop over several frames: the vectoriser turns it into four-lane
  // square roots, divisions, minima and maxima (two-lane on plain x86-64).
  // Blocks start at a multiple of four frames, so a block never wraps the ring.
  const int base = from & kTransientRingMask;
  for (int k = 0; k < to - from; ++k) {
    const int j = base + k;
    const double slowRatio = std::max(1.0, std::min(slow[j] / medium[j], 1e300));
    const double fastRatio = std::max(1.0, std::min(fast[j] / medium[j], 1e300));
    candidate[j] = __builtin_sqrt(slowRatio / __builtin_sqrt(fastRatio));
  }
}

// The gains of one frame applied; returns the frame's two sample pairs in
// registers, ready for the downsampling filter (storing two-sample halves and
// loading them back whole would defeat store-to-load forwarding).
KERNEL_INLINE void TransientApply(const double* h, int from, double amount, const double* medium,
                                  const double* candidate, TransientShaper::Envelopes& e,
                                  V4 pairs[2]) {
  V2 y[4];
  for (int k = 0; k < 4; ++k) {
    const int j = from + k;
    const int slot = j & kTransientRingMask;
    if (medium[slot] > 0.0) e.gain = candidate[slot];
    const V2 x = Load2(h + 2 * j);
    y[k] = x + (x * e.gain - x) * amount;
  }
  pairs[0] = Join(y[0], y[1]);
  pairs[1] = Join(y[2], y[3]);
}

struct TransientPipe {
  TransientShaper::Settings settings;
  TransientShaper::Envelopes detector, applied;
  double *medium, *fast, *slow, *candidate;
  double amount;
};

// mixes: the branch's share per frame while it moves, else null (d keeps its share).
template <bool Moving>
KERNEL_INLINE void MixFrame(double* h, const double* branch, int frame, DcMix& d,
                            const double* mixes) {
  if constexpr (Moving) {
    d.mix = mixes[frame];
    d.dry = 1.0 - d.mix;
  }
  for (int sample = 4 * frame; sample < 4 * frame + 4; ++sample)
    Store2(h + 2 * sample, DcMixSample(d, Load2(h + 2 * sample), Load2(branch + 2 * sample)));
}

// The transient stage runs its envelopes eight frames ahead of the frame being
// filtered and its square roots and divisions for blocks of four frames, four
// frames ahead; the gain is applied to the frame about to be filtered.
constexpr int kEnvelopeLead = 8;
constexpr int kCandidateBlock = 4;
static_assert(4 * (kEnvelopeLead + kCandidateBlock) <= kTransientRing &&
                  kTransientRing % (4 * kCandidateBlock) == 0,
              "the rings must hold the frames between envelopes and gains, in whole blocks");

KERNEL_INLINE void TransientBlock(int firstFrame, int count, TransientPipe& t) {
  const int end = std::min(count, firstFrame + kCandidateBlock);
  if (firstFrame < end)
    TransientCandidates(4 * firstFrame, 4 * end, t.medium, t.fast, t.slow, t.candidate);
}

template <bool Moving>
KERNEL_INLINE void TransientPrime(double* h, const double* branch, int count, DcMix& d,
                                  TransientPipe& t, const double* mixes) {
  for (int frame = 0; frame < std::min(kEnvelopeLead, count); ++frame) {
    MixFrame<Moving>(h, branch, frame, d, mixes);
    TransientEnvelopes(h, 4 * frame, t.settings, t.detector, t.medium, t.fast, t.slow);
  }
  TransientBlock(0, count, t);
}

// amounts: the stage's amount per frame while it moves, else null (t.amount holds).
template <bool Moving>
KERNEL_INLINE void TransientFrame(double* h, const double* branch, int frame, int count, DcMix& d,
                                  TransientPipe& t, V4 pairs[2], const double* mixes,
                                  const double* amounts) {
  if (frame + kEnvelopeLead < count) {
    MixFrame<Moving>(h, branch, frame + kEnvelopeLead, d, mixes);
    TransientEnvelopes(h, 4 * (frame + kEnvelopeLead), t.settings, t.detector, t.medium, t.fast,
                       t.slow);
  }
  if (frame % kCandidateBlock == 0) TransientBlock(frame + kCandidateBlock, count, t);
  const double amount = Moving ? amounts[frame] : t.amount;
  TransientApply(h, 4 * frame, amount, t.medium, t.candidate, t.applied, pairs);
}

} // namespace
