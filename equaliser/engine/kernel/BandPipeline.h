#pragma once

// The eight band filters (two stages, two channels) in one pass, skewed in
// time so their recursions overlap.

#ifndef KORVEL_ENGINE_KERNEL_UNIT
#error "a private header of the engine kernel, included only by EngineKernel.cpp"
#endif

#include "equaliser/engine/EqStage.h"
#include "equaliser/engine/kernel/Lanes.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

struct BandLanes {
  V4 lsX1, lsY1, pkX1, pkX2, pkY1, pkY2, hsX1, hsY1, hpX1, hpX2, hpY1, hpY2;
};

// The filters' outputs of the previous iteration.
struct BandPipe {
  V4 ls, pk, hs, hp;
};

// The peak's and the high-pass's beta, gamma, h and a are stored doubled (see
// LoadCoefs).
struct BandCoefs {
  V4 lsA1, lsB0, lsGain, pkBeta, pkGamma, pkH, pkGain, hsA1, hsB0, hsGain, hpBeta, hpGamma, hpA;
};

struct BandMasks {
  M4 ls, pk, hs, hp;
};

KERNEL_INLINE V4 Lanes(const std::array<double, 12>* const s[4], int k) {
  return V4{s[0] ? (*s[0])[k] : 0.0, s[1] ? (*s[1])[k] : 0.0, s[2] ? (*s[2])[k] : 0.0,
            s[3] ? (*s[3])[k] : 0.0};
}

KERNEL_INLINE void LoadBands(BandLanes& b, EqStage* const stages[4]) {
  std::array<double, 12> values[4];
  const std::array<double, 12>* s[4];
  for (int i = 0; i < 4; ++i) {
    if (stages[i]) values[i] = stages[i]->SignalState();
    s[i] = stages[i] ? &values[i] : nullptr;
  }
  b = {Lanes(s, 0), Lanes(s, 1), Lanes(s, 2), Lanes(s, 3), Lanes(s, 4),  Lanes(s, 5),
       Lanes(s, 6), Lanes(s, 7), Lanes(s, 8), Lanes(s, 9), Lanes(s, 10), Lanes(s, 11)};
}

KERNEL_INLINE void StoreBands(const BandLanes& b, EqStage* const stages[4]) {
  for (int i = 0; i < 4; ++i) {
    if (!stages[i]) continue;
    auto& ls = stages[i]->LowShelf().State();
    auto& pk = stages[i]->Peak().State();
    auto& hs = stages[i]->HighShelf().State();
    auto& hp = stages[i]->HighPass().State();
    ls = {b.lsX1[i], b.lsY1[i]};
    pk = {b.pkX1[i], b.pkX2[i], b.pkY1[i], b.pkY2[i]};
    hs = {b.hsX1[i], b.hsY1[i]};
    hp = {b.hpX1[i], b.hpX2[i], b.hpY1[i], b.hpY2[i]};
  }
}

// Coefficients for all four lanes come from the left channel's first stage:
// the engine gives every stage the same settings, so the other stages hold the
// same values. Each filter's coefficients and gain arrive as one whole set
// (Load reads them under the filter's sequence lock), so no sample mixes a
// filter's old and new values. The peak's and the high-pass's coefficients
// come doubled: 2 ((x - x2) h + gamma y1 - beta y2) equals
// (x - x2) 2h + 2gamma y1 - 2beta y2 bit for bit, since doubling is exact, and
// the doubling then leaves the recursion's chain of dependent operations.
KERNEL_INLINE BandCoefs LoadCoefs(const EqStage& stage) {
  const auto ls = stage.LowShelf().Load();
  const auto pk = stage.Peak().Load();
  const auto hs = stage.HighShelf().Load();
  const auto hp = stage.HighPass().Load();
  return {Splat(ls.a1),          Splat(ls.b0),         Splat(ls.gain - 1.0), Splat(2.0 * pk.beta),
          Splat(2.0 * pk.gamma), Splat(2.0 * pk.h),    Splat(pk.gain - 1.0), Splat(hs.a1),
          Splat(hs.b0),          Splat(hs.gain - 1.0), Splat(2.0 * hp.beta), Splat(2.0 * hp.gamma),
          Splat(2.0 * hp.a)};
}

// Each filter's recent inputs (its x1 and x2) live in a small ring in memory
// rather than in registers: they are needed one and two iterations after they
// were stored, so reading them back costs no latency, and the registers stay
// free for the recursive values.
struct BandHistory {
  V4 input[4][4]; // [filter][iteration & 3]
};

KERNEL_INLINE V4& Input(BandHistory& hist, int filter, int i) {
  return hist.input[filter][i & 3];
}

// Stage 1's high-pass output reaches stage 2's low shelf through a ring, read
// kStageHandoff iterations after it was written. Handed over at once, it would
// close a loop through all four filters' inputs-to-outputs (each one a longer
// chain than a filter's own recursion) that took four iterations to go round;
// with the ring it takes eight, and the recursions set the pace again.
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

// A first-order shelf (low: sign +1, high: sign -1 on x1) as in the filter
// classes.
template <bool Masked, bool Low>
KERNEL_INLINE V4 ShelfStep(V4 x, BandHistory& hist, int f, int i, V4& y1, V4 a1, V4 b0, V4 gain,
                           M4 m) {
  const V4 x1 = Input(hist, f, i - 1);
  const V4 r = Flush((Low ? x + x1 : x - x1) * b0 + a1 * y1);
  const V4 out = x + gain * r;
  if constexpr (Masked) {
    Input(hist, f, i) = Sel(m, x, x1);
    y1 = Sel(m, r, y1);
    return Sel(m, out, x);
  } else {
    Input(hist, f, i) = x;
    y1 = r;
    return out;
  }
}

// One iteration: the low shelf takes a new sample (stage 1) and the stage-1
// high-pass output of kStageHandoff iterations ago (stage 2); every other
// filter takes its predecessor's output of the previous iteration. Returns the
// stage-2 high-pass output. Masked lanes keep their state and pass their input
// through.
template <bool Masked>
KERNEL_INLINE V2 BandStep(BandLanes& s, BandHistory& hist, StageRing& ring, int i, BandPipe& p,
                          V2 in, const BandCoefs& c, const BandMasks& m) {
  Handoff(ring, i - 1) = Low(p.hp);
  const V4 lsIn = Join(in, Handoff(ring, i - kStageHandoff));
  const V4 ls = ShelfStep<Masked, true>(lsIn, hist, 0, i, s.lsY1, c.lsA1, c.lsB0, c.lsGain, m.ls);

  V4 x = p.ls;
  V4 x1 = Input(hist, 1, i - 1);
  V4 x2 = Input(hist, 1, i - 2);
  V4 r = Flush((x - x2) * c.pkH + c.pkGamma * s.pkY1 - c.pkBeta * s.pkY2);
  V4 pk = x + c.pkGain * r;
  if constexpr (Masked) {
    Input(hist, 1, i) = Sel(m.pk, x, x1);
    Input(hist, 1, i - 1) = Sel(m.pk, x1, x2);
    s.pkY2 = Sel(m.pk, s.pkY1, s.pkY2);
    s.pkY1 = Sel(m.pk, r, s.pkY1);
    pk = Sel(m.pk, pk, x);
  } else {
    Input(hist, 1, i) = x;
    s.pkY2 = s.pkY1;
    s.pkY1 = r;
  }

  const V4 hs = ShelfStep<Masked, false>(p.pk, hist, 2, i, s.hsY1, c.hsA1, c.hsB0, c.hsGain, m.hs);

  x = p.hs;
  x1 = Input(hist, 3, i - 1);
  x2 = Input(hist, 3, i - 2);
  r = Flush((x - 2.0 * x1 + x2) * c.hpA + c.hpGamma * s.hpY1 - c.hpBeta * s.hpY2);
  V4 hp = r;
  if constexpr (Masked) {
    Input(hist, 3, i) = Sel(m.hp, x, x1);
    Input(hist, 3, i - 1) = Sel(m.hp, x1, x2);
    s.hpY2 = Sel(m.hp, s.hpY1, s.hpY2);
    s.hpY1 = Sel(m.hp, r, s.hpY1);
    hp = Sel(m.hp, hp, x);
  } else {
    Input(hist, 3, i) = x;
    s.hpY2 = s.hpY1;
    s.hpY1 = r;
  }

  p = {ls, pk, hs, hp};
  return High(hp);
}

// The stage-2 high-pass runs this many samples behind the stage-1 low shelf.
constexpr int kPipelineDepth = kStageLag + kSectionsPerStage;
// Coefficients are reread every this many samples of the high rate (83 us at a
// host rate of 48 kHz): rereading them for every sample costs more than all
// the filter arithmetic, because atomic loads keep them out of registers.
constexpr int kCoefficientInterval = 16;

KERNEL_INLINE std::int64_t Active(int sample, int count, bool bypassed) {
  return (sample >= 0 && sample < count && !bypassed) ? -1 : 0;
}

KERNEL_INLINE M4 LaneMask(int i, int offset, int count, bool bypass1, bool bypass2) {
  const std::int64_t first = Active(i - offset, count, bypass1);
  const std::int64_t second = Active(i - kStageLag - offset, count, bypass2);
  return M4{first, first, second, second};
}

KERNEL_INLINE BandMasks MasksAt(int i, int count, const EqStage::Bypass& b1,
                                const EqStage::Bypass& b2) {
  return {LaneMask(i, 0, count, b1.lowShelf, b2.lowShelf), LaneMask(i, 1, count, b1.peak, b2.peak),
          LaneMask(i, 2, count, b1.highShelf, b2.highShelf),
          LaneMask(i, 3, count, b1.highPass, b2.highPass)};
}

KERNEL_INLINE void RunBands(double* h, int count, BandLanes& state, const EqStage& first,
                            const EqStage& second) {
  BandLanes s = state; // a local copy the compiler can keep in registers
  BandHistory hist;
  Input(hist, 0, -1) = s.lsX1;
  Input(hist, 1, -1) = s.pkX1;
  Input(hist, 1, -2) = s.pkX2;
  Input(hist, 2, -1) = s.hsX1;
  Input(hist, 3, -1) = s.hpX1;
  Input(hist, 3, -2) = s.hpX2;
  const EqStage::Bypass b1 = first.LoadBypass(), b2 = second.LoadBypass();
  const bool anyBypass = b1.lowShelf || b1.peak || b1.highShelf || b1.highPass || b2.lowShelf ||
                         b2.peak || b2.highShelf || b2.highPass;
  BandPipe p{};
  StageRing ring{};
  const int total = count + kPipelineDepth;
  for (int i = 0; i < total;) {
    if (!anyBypass && i >= kPipelineDepth && i < count) {
      while (i < count) {
        const BandCoefs coefs = LoadCoefs(first);
        const int end = std::min(count, i + kCoefficientInterval);
        for (; i < end; ++i) {
          const V2 out = BandStep<false>(s, hist, ring, i, p, Load2(h + 2 * i), coefs, BandMasks{});
          Store2(h + 2 * (i - kPipelineDepth), out);
        }
      }
      continue;
    }
    const V2 in = i < count ? Load2(h + 2 * i) : V2{};
    const V2 out =
        BandStep<true>(s, hist, ring, i, p, in, LoadCoefs(first), MasksAt(i, count, b1, b2));
    if (i >= kPipelineDepth) Store2(h + 2 * (i - kPipelineDepth), out);
    ++i;
  }
  const int last = total - 1;
  s.lsX1 = Input(hist, 0, last);
  s.pkX1 = Input(hist, 1, last);
  s.pkX2 = Input(hist, 1, last - 1);
  s.hsX1 = Input(hist, 2, last);
  s.hpX1 = Input(hist, 3, last);
  s.hpX2 = Input(hist, 3, last - 1);
  state = s;
}

} // namespace
