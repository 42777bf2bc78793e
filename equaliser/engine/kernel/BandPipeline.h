#pragma once

// The eight band filters (two stages, two channels) in one pass, skewed in
// time so their recursions overlap.

#ifndef KORVEL_ENGINE_KERNEL_UNIT
#error "a private header of the engine kernel, included only by its translation units"
#endif

#include "equaliser/engine/BandSmoothing.h"
#include "equaliser/engine/EqStage.h"
#include "equaliser/engine/kernel/Lanes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace {

struct BandLanes {
  V4 lsS, pkS1, pkS2, hsS, hpS1, hpS2;
};

// The filters' outputs of the previous iteration.
struct BandPipe {
  V4 ls, pk, hs, hp;
};

struct ShelfLanes {
  V4 feedback, input, dry, wet;
};

struct SecondOrderLanes {
  V4 p, q, r, d, c1, cu;
};

struct BandCoefs {
  ShelfLanes ls, hs;
  SecondOrderLanes pk, hp;
};

struct BandMasks {
  M4 ls, pk, hs, hp;
};

KERNEL_INLINE V4 Lanes(const std::array<double, 6>* const s[4], int k) {
  return V4{s[0] ? (*s[0])[k] : 0.0, s[1] ? (*s[1])[k] : 0.0, s[2] ? (*s[2])[k] : 0.0,
            s[3] ? (*s[3])[k] : 0.0};
}

KERNEL_INLINE void LoadBands(BandLanes& b, EqStage* const stages[4]) {
  std::array<double, 6> values[4];
  const std::array<double, 6>* s[4];
  for (int i = 0; i < 4; ++i) {
    if (stages[i]) values[i] = stages[i]->SignalState();
    s[i] = stages[i] ? &values[i] : nullptr;
  }
  b = {Lanes(s, 0), Lanes(s, 1), Lanes(s, 2), Lanes(s, 3), Lanes(s, 4), Lanes(s, 5)};
}

KERNEL_INLINE void StoreBands(const BandLanes& b, EqStage* const stages[4]) {
  for (int i = 0; i < 4; ++i) {
    if (!stages[i]) continue;
    stages[i]->LowShelf().State() = {b.lsS[i]};
    stages[i]->Peak().State() = {b.pkS1[i], b.pkS2[i]};
    stages[i]->HighShelf().State() = {b.hsS[i]};
    stages[i]->HighPass().State() = {b.hpS1[i], b.hpS2[i]};
  }
}

KERNEL_INLINE ShelfLanes SplatShelf(const ShelfCoefficients& c) {
  return {Splat(c.feedback), Splat(c.input), Splat(c.dry), Splat(c.wet)};
}

KERNEL_INLINE SecondOrderLanes SplatSecondOrder(const SecondOrderCoefficients& c) {
  return {Splat(c.p), Splat(c.q), Splat(c.r), Splat(c.d), Splat(c.c1), Splat(c.cu)};
}

// Coefficients for all four lanes come from the smoothing of the left channel's first stage:
// the engine gives every stage the same settings, so the other stages hold the same values.
KERNEL_INLINE BandCoefs LaneCoefs(const BandSmoothing::Coefficients& c) {
  return {SplatShelf(c.lowShelf), SplatShelf(c.highShelf), SplatSecondOrder(c.peak),
          SplatSecondOrder(c.highPass)};
}

// Stage 1's high-pass output reaches stage 2's low shelf through a ring, read
// kStageHandoff iterations after it was written. Handed over at once, it would
// close a loop through all four filters' inputs-to-outputs that took four
// iterations to go round; with the ring it takes eight, and the recursions set
// the pace again.
constexpr int kStageHandoff = 5;
// A stage's high-pass runs this many samples behind its low shelf.
constexpr int kSectionsPerStage = 3;
constexpr int kStageLag = kSectionsPerStage + kStageHandoff; // stage 2 behind stage 1, in samples
struct StageRing {
  V2 out[8]; // [iteration & 7]
};
static_assert(kStageHandoff < 8, "the ring must hold the samples in flight");

KERNEL_INLINE V2& Handoff(StageRing& ring, int i) {
  return ring.out[i & 7];
}

// The shelves' step and the second-order filters' step, in the filter classes' order of
// operations (ShelfTick, SecondOrderTick). Masked lanes keep their state and pass their input.
template <bool Masked>
KERNEL_INLINE V4 ShelfStep(V4 x, V4& s, const ShelfLanes& c, M4 m) {
  const V4 out = c.dry * x + c.wet * s;
  const V4 next = Flush(c.feedback * s + c.input * x);
  if constexpr (Masked) {
    s = Sel(m, next, s);
    return Sel(m, out, x);
  } else {
    s = next;
    return out;
  }
}

template <bool Masked, bool UnitDry>
KERNEL_INLINE V4 SecondOrderStep(V4 x, V4& s1, V4& s2, const SecondOrderLanes& c, M4 m) {
  const V4 u = x - s2;
  const V4 dry = UnitDry ? x : c.d * x;
  const V4 out = dry + c.c1 * s1 + c.cu * u;
  const V4 next1 = Flush(c.p * s1 + c.q * u);
  const V4 next2 = Flush(s2 + c.q * s1 + c.r * u);
  if constexpr (Masked) {
    s1 = Sel(m, next1, s1);
    s2 = Sel(m, next2, s2);
    return Sel(m, out, x);
  } else {
    s1 = next1;
    s2 = next2;
    return out;
  }
}

// One iteration: the low shelf takes a new sample (stage 1) and the stage-1
// high-pass output of kStageHandoff iterations ago (stage 2); every other
// filter takes its predecessor's output of the previous iteration. Returns the
// stage-2 high-pass output.
template <bool Masked>
KERNEL_INLINE V2 BandStep(BandLanes& s, StageRing& ring, int i, BandPipe& p, V2 in,
                          const BandCoefs& c, const BandMasks& m) {
  Handoff(ring, i - 1) = Low(p.hp);
  const V4 lsIn = Join(in, Handoff(ring, i - kStageHandoff));
  const V4 ls = ShelfStep<Masked>(lsIn, s.lsS, c.ls, m.ls);
  const V4 pk = SecondOrderStep<Masked, true>(p.ls, s.pkS1, s.pkS2, c.pk, m.pk);
  const V4 hs = ShelfStep<Masked>(p.pk, s.hsS, c.hs, m.hs);
  const V4 hp = SecondOrderStep<Masked, false>(p.hs, s.hpS1, s.hpS2, c.hp, m.hp);
  p = {ls, pk, hs, hp};
  return High(hp);
}

// The filters a steady run leaves out, one bit each: low shelf, peak, high shelf, high-pass.
enum SkippedFilters : int {
  kSkipLowShelf = 1,
  kSkipPeak = 2,
  kSkipHighShelf = 4,
  kSkipHighPass = 8
};

// BandStep with every lane active, a bypassed filter handing its input on as its output and
// its state left alone, which is what the masked step makes of a bypassed lane.
template <int Skipped>
KERNEL_INLINE V2 SteadyBandStep(BandLanes& s, StageRing& ring, int i, BandPipe& p, V2 in,
                                const BandCoefs& c) {
  Handoff(ring, i - 1) = Low(p.hp);
  const V4 lsIn = Join(in, Handoff(ring, i - kStageHandoff));
  const M4 all{};
  V4 ls = lsIn, pk = p.ls, hs = p.pk, hp = p.hs;
  if constexpr (!(Skipped & kSkipLowShelf)) ls = ShelfStep<false>(lsIn, s.lsS, c.ls, all);
  if constexpr (!(Skipped & kSkipPeak))
    pk = SecondOrderStep<false, true>(p.ls, s.pkS1, s.pkS2, c.pk, all);
  if constexpr (!(Skipped & kSkipHighShelf)) hs = ShelfStep<false>(p.pk, s.hsS, c.hs, all);
  if constexpr (!(Skipped & kSkipHighPass))
    hp = SecondOrderStep<false, false>(p.hs, s.hpS1, s.hpS2, c.hp, all);
  p = {ls, pk, hs, hp};
  return High(hp);
}

KERNEL_INLINE int SkippedFor(const EqStage::Bypass& b) {
  return (b.lowShelf ? kSkipLowShelf : 0) | (b.peak ? kSkipPeak : 0) |
         (b.highShelf ? kSkipHighShelf : 0) | (b.highPass ? kSkipHighPass : 0);
}

// The stage-2 high-pass runs this many samples behind the stage-1 low shelf.
constexpr int kPipelineDepth = kStageLag + kSectionsPerStage;
// Samples [i, end) once the pipeline is full and before it drains: every lane holds a sample.
struct SteadyRun {
  double* h;
  BandLanes& s;
  StageRing& ring;
  BandPipe& p;
  const BandCoefs& c;

  template <int Skipped>
  KERNEL_INLINE void Run(int& i, int end) const {
    for (; i < end; ++i) {
      const V2 out = SteadyBandStep<Skipped>(s, ring, i, p, Load2(h + 2 * i), c);
      Store2(h + 2 * (i - kPipelineDepth), out);
    }
  }
  template <int... Patterns>
  KERNEL_INLINE void Dispatch(int skipped, int& i, int end,
                              std::integer_sequence<int, Patterns...>) const {
    ((skipped == Patterns ? (Run<Patterns>(i, end), true) : false) || ...);
  }
};

// The band settings are looked at every this many samples of the high rate (83 us at a host
// rate of 48 kHz); while a ramp is under way, they are stepped along every kMovingInterval
// samples, and while a band crossfades, at every sample. In steps of 4, a 20 ms ramp takes 880
// steps at 44.1 kHz, each of a stage's 12 dB gain swing 0.014 dB. A crossfade in steps of 16 (4)
// at a host rate of 192 kHz rose out of a 1 kHz tone's own largest sample-to-sample step by 18 %
// (11 %); it lasts only 5 ms, so it pays for a step per sample.
constexpr int kCoefficientInterval = 16;
constexpr int kMovingInterval = 4;

KERNEL_INLINE std::int64_t Active(int sample, int count, bool bypassed) {
  return (sample >= 0 && sample < count && !bypassed) ? -1 : 0;
}

KERNEL_INLINE M4 LaneMask(int i, int offset, int count, bool bypassed) {
  const std::int64_t first = Active(i - offset, count, bypassed);
  const std::int64_t second = Active(i - kStageLag - offset, count, bypassed);
  return M4{first, first, second, second};
}

KERNEL_INLINE BandMasks MasksAt(int i, int count, const EqStage::Bypass& b) {
  return {LaneMask(i, 0, count, b.lowShelf), LaneMask(i, 1, count, b.peak),
          LaneMask(i, 2, count, b.highShelf), LaneMask(i, 3, count, b.highPass)};
}

KERNEL_INLINE void RunBands(double* h, int count, BandLanes& state, const EqStage& first,
                            BandSmoothing& smoothing) {
  BandLanes s = state; // a local copy the compiler can keep in registers
  BandPipe p{};
  StageRing ring{};
  smoothing.Update(first, 0);
  BandCoefs coefs = LaneCoefs(smoothing.Current());
  EqStage::Bypass bypassed = smoothing.Current().bypassed;
  int skipped = SkippedFor(bypassed);
  const SteadyRun steady{h, s, ring, p, coefs};
  const int total = count + kPipelineDepth;
  for (int i = 0; i < total;) {
    const int interval = smoothing.Fading()    ? 1
                         : smoothing.Settled() ? kCoefficientInterval
                                               : kMovingInterval;
    const int samples = std::clamp(count - i, 0, interval);
    if (smoothing.Update(first, samples)) {
      coefs = LaneCoefs(smoothing.Current());
      bypassed = smoothing.Current().bypassed;
      skipped = SkippedFor(bypassed);
    }
    const int intervalEnd = std::min(total, i + interval);
    while (i < intervalEnd) {
      if (i >= kPipelineDepth && i < count) {
        steady.Dispatch(skipped, i, std::min(intervalEnd, count),
                        std::make_integer_sequence<int, 16>{});
        continue;
      }
      const V2 in = i < count ? Load2(h + 2 * i) : V2{};
      const V2 out = BandStep<true>(s, ring, i, p, in, coefs, MasksAt(i, count, bypassed));
      if (i >= kPipelineDepth) Store2(h + 2 * (i - kPipelineDepth), out);
      ++i;
    }
  }
  state = s;
}

} // namespace
