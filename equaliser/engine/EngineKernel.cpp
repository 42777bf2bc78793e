// The kernel's helpers pass vectors by value only between forced-inline
// functions, so no call with the changed vector ABI is ever made.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "equaliser/engine/EngineKernel.h"

#include "equaliser/engine/DcBlocker.h"
#include "equaliser/engine/EqStage.h"
#include "equaliser/engine/Oversampler.h"
#include "equaliser/engine/SaturationCurve.h"
#include "equaliser/engine/TransientShaper.h"
#include "equaliser/engine/VectorMath.h"

#include <algorithm>
#include <cstdint>

// How the lanes are used:
// - host-rate and 4x signals are stored interleaved, left then right, so one
//   two-lane vector is one sample of both channels;
// - a half-band filter runs its two all-pass chains for both channels in one
//   four-lane vector {chain 0 L, chain 0 R, chain 1 L, chain 1 R};
// - the band filters run {stage 1 L, stage 1 R, stage 2 L, stage 2 R}, with
//   stage 2 eight samples behind stage 1 and each filter one sample behind the
//   one before it, so the eight recursions of an iteration are independent and
//   their latencies overlap. The arithmetic per sample and filter is that of
//   the filter classes, in the same order (the peak's and high-pass's final
//   doubling is folded into their coefficients, which is exact);
// - the transient stage assumes the engine's shapes (exponents -0.5 and 1)
//   and evaluates its gain in an equivalent form, equal to rounding.

namespace {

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

constexpr double kZeros[HalfBandFilter::kMaxCoefs] = {};
constexpr int kSectionPairs = 4; // the oversampler's filters have eight sections

// ---- Half-band filters ----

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

// ---- Band filters ----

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
// same values (while a change is being stored, one sample may mix old and new
// values, as with any filter). The peak's and the high-pass's coefficients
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

// ---- Saturation branch, DC blocker and mix ----

// The DC blocker on the saturation branch and the mix into the filtered
// signal, one two-channel sample at a time. The curve itself has no recursion
// and runs beforehand over the whole chunk (SaturationCurve).
struct DcMix {
  V2 coef, x, y;
  double mix, dry;
};

KERNEL_INLINE V2 DcMixSample(DcMix& d, V2 filtered, V2 branch) {
  const V2 y = branch - d.x + d.coef * d.y;
  d.x = branch;
  d.y = y;
  return d.dry * filtered + d.mix * y;
}

// ---- Transient stage ----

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

// ---- The chain ----

KERNEL_INLINE void RunDrive(double* work, const double* left, const double* right, int count,
                            double gain) {
  for (int i = 0; i < count; ++i) {
    V2 v = {left[i], right ? right[i] : 0.0};
    const M2 finite = (v - v) == 0.0; // false for infinities and NaN
    v = vector_math::Select(finite, gain * v, V2{});
    Store2(work + 2 * i, v);
  }
}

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

KERNEL_INLINE V2 Average(V4 chains, double scale) {
  return (Low(chains) + High(chains)) * scale;
}

// What the downsampling loop does to a frame before filtering it: nothing
// (Ready), the DC blocker and the mix (DcMix), or those and the transient stage
// (DcMixTransient). Running them inside the loop lets their recursions and
// the transient's square roots overlap the filters' instead of taking passes
// of their own.
enum class Feed { Ready, DcMix, DcMixTransient };

struct TransientPipe {
  TransientShaper::Settings settings;
  TransientShaper::Envelopes detector, applied;
  double *medium, *fast, *slow, *candidate;
  double amount;
};

KERNEL_INLINE void MixFrame(double* h, const double* branch, int frame, DcMix& d) {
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

KERNEL_INLINE void TransientPrime(double* h, const double* branch, int count, DcMix& d,
                                  TransientPipe& t) {
  for (int frame = 0; frame < std::min(kEnvelopeLead, count); ++frame) {
    MixFrame(h, branch, frame, d);
    TransientEnvelopes(h, 4 * frame, t.settings, t.detector, t.medium, t.fast, t.slow);
  }
  TransientBlock(0, count, t);
}

KERNEL_INLINE void TransientFrame(double* h, const double* branch, int frame, int count, DcMix& d,
                                  TransientPipe& t, V4 pairs[2]) {
  if (frame + kEnvelopeLead < count) {
    MixFrame(h, branch, frame + kEnvelopeLead, d);
    TransientEnvelopes(h, 4 * (frame + kEnvelopeLead), t.settings, t.detector, t.medium, t.fast,
                       t.slow);
  }
  if (frame % kCandidateBlock == 0) TransientBlock(frame + kCandidateBlock, count, t);
  TransientApply(h, 4 * frame, t.amount, t.medium, t.candidate, t.applied, pairs);
}

template <Feed F>
KERNEL_INLINE V4 DownsamplingInput(const double* h, const double* branch, int sample, DcMix& d) {
  if constexpr (F == Feed::DcMix) {
    const V2 first = DcMixSample(d, Load2(h + 2 * sample), Load2(branch + 2 * sample));
    const V2 second = DcMixSample(d, Load2(h + 2 * sample + 2), Load2(branch + 2 * sample + 2));
    return Join(first, second);
  } else {
    return Load4(h + 2 * sample);
  }
}

// Per frame, two steps of the first filter and one of the second, which
// takes the pair of first-filter outputs completed in the previous frame.
template <bool Masked, Feed F>
KERNEL_INLINE void DownsamplingFrame(double* left, double* right, double* h, const double* branch,
                                     DcMix& d, TransientPipe& t, V4 (&ahead)[2], int i, int count,
                                     ChainPipe& down1, ChainPipe& down2, SectionRing* rings,
                                     V4& pendingPair, V2& firstHalf, double scale,
                                     double outputGain) {
  const int k2 = i - kChainLag;
  if (k2 >= 0 && k2 < count + kChainLag) {
    const V4 out = SectionStep<Masked>(down2, rings + 1, pendingPair, k2, count);
    if (k2 >= kChainLag) {
      const V2 result = outputGain * Average(out, scale);
      left[k2 - kChainLag] = result[0];
      if (right) right[k2 - kChainLag] = result[1];
    }
  }
  V4 shaped[2];
  if constexpr (F == Feed::DcMixTransient) {
    if (i < count) TransientFrame(h, branch, i, count, d, t, shaped);
  } else if constexpr (F == Feed::DcMix) {
    // The DC blocker runs one frame ahead, so its recursion and the filters'
    // do not wait for each other within a frame.
    if (i < count) {
      shaped[0] = ahead[0];
      shaped[1] = ahead[1];
      if (i + 1 < count) {
        ahead[0] = DownsamplingInput<F>(h, branch, 4 * (i + 1), d);
        ahead[1] = DownsamplingInput<F>(h, branch, 4 * (i + 1) + 2, d);
      }
    }
  }
  for (int half = 0; half < 2; ++half) {
    const int k1 = 2 * i + half;
    if (k1 >= 2 * count + kChainLag) break;
    V4 in{};
    if (i < count) {
      if constexpr (F == Feed::Ready)
        in = SwapHalves(DownsamplingInput<F>(h, branch, 4 * i + 2 * half, d));
      else
        in = SwapHalves(shaped[half]);
    }
    const V4 out = SectionStep<Masked>(down1, rings, in, k1, 2 * count);
    const int produced = k1 - kChainLag;
    if (produced < 0) continue;
    if (produced % 2 == 0) {
      firstHalf = Average(out, scale);
    } else {
      pendingPair = Join(Average(out, scale), firstHalf);
    }
  }
}

template <Feed F>
KERNEL_INLINE void RunDownsampling(double* left, double* right, double* h, const double* branch,
                                   DcMix& dcMix, TransientPipe& transient, int count,
                                   HalfBandLanes& down1State, HalfBandLanes& down2State,
                                   double scale, double outputGain) {
  ChainPipe down1{down1State, {}}, down2{down2State, {}};
  DcMix d = dcMix;
  TransientPipe t = transient;
  if constexpr (F == Feed::DcMixTransient) TransientPrime(h, branch, count, d, t);
  V4 ahead[2] = {};
  if constexpr (F == Feed::DcMix) {
    if (count > 0) {
      ahead[0] = DownsamplingInput<F>(h, branch, 0, d);
      ahead[1] = DownsamplingInput<F>(h, branch, 2, d);
    }
  }
  V4 pendingPair{};
  V2 firstHalf{};
  const int iterations = count + 2 * kChainLag;
  constexpr int kFirstFull = 2 * kChainLag;
  for (int i = 0; i < iterations; ++i) {
    if (i >= kFirstFull && i < count) {
      SectionRing ringStore[2];
      SectionRing* rings = Opaque(ringStore);
      ToRing(down1, rings[0], 2 * i);
      ToRing(down2, rings[1], i - kChainLag);
      for (; i < count; ++i)
        DownsamplingFrame<false, F>(left, right, h, branch, d, t, ahead, i, count, down1, down2,
                                    rings, pendingPair, firstHalf, scale, outputGain);
      FromRing(down1, rings[0], 2 * i);
      FromRing(down2, rings[1], i - kChainLag);
      --i;
      continue;
    }
    DownsamplingFrame<true, F>(left, right, h, branch, d, t, ahead, i, count, down1, down2, nullptr,
                               pendingPair, firstHalf, scale, outputGain);
  }
  down1State = down1.h;
  down2State = down2.h;
  dcMix = d;
  transient = t;
}

KERNEL_INLINE void KernelBody(const EngineKernelJob& job) {
  Oversampler& osL = *job.oversampler[0];
  Oversampler* osR = job.oversampler[1];
  HalfBandLanes up1, up2, down1, down2;
  LoadHalfBand(up1, osL.Up1(), osR ? &osR->Up1() : nullptr);
  LoadHalfBand(up2, osL.Up2(), osR ? &osR->Up2() : nullptr);
  LoadHalfBand(down1, osL.Down1(), osR ? &osR->Down1() : nullptr);
  LoadHalfBand(down2, osL.Down2(), osR ? &osR->Down2() : nullptr);
  EqStage* const stages[4] = {job.firstStage[0], job.firstStage[1], job.secondStage[0],
                              job.secondStage[1]};
  BandLanes bands;
  LoadBands(bands, stages);
  DcBlocker& dcL = *job.dcBlocker[0];
  DcBlocker* dcR = job.dcBlocker[1];
  DcMix dcMix;
  dcMix.coef = V2{dcL.Coef(), dcR ? dcR->Coef() : 0.0};
  dcMix.x = V2{dcL.X1(), dcR ? dcR->X1() : 0.0};
  dcMix.y = V2{dcL.Y1(), dcR ? dcR->Y1() : 0.0};
  dcMix.mix = job.mix;
  dcMix.dry = 1.0 - job.mix;

  TransientPipe transient;
  transient.settings = job.shaper->LoadSettings();
  transient.detector = job.shaper->State();
  transient.applied = transient.detector;
  transient.amount = job.softTran;

  const double gain = job.phaseInverted ? -job.driveGain : job.driveGain;
  const double scale = osL.Down1().OutputScale();
  double* h = osL.BufferB();
  double* branch = h + 8 * kKernelChunkFrames;
  double* scratch = branch + 8 * kKernelChunkFrames;
  transient.medium = scratch;
  transient.fast = scratch + kTransientRing;
  transient.slow = scratch + 2 * kTransientRing;
  transient.candidate = scratch + 3 * kTransientRing;
  for (int start = 0; start < job.frames; start += kKernelChunkFrames) {
    const int frames = std::min(kKernelChunkFrames, job.frames - start);
    const int high = 4 * frames;
    RunDrive(job.work, job.input[0] + start, job.input[1] ? job.input[1] + start : nullptr, frames,
             gain);
    RunUpsampling(h, job.work, frames, up1, up2);
    RunBands(h, high, bands, *job.firstStage[0], *job.secondStage[0]);
    job.saturationCurve(branch, h, 2 * high);
    double* left = job.output[0] + start;
    double* right = job.output[1] ? job.output[1] + start : nullptr;
    if (job.softTran > 0.0) {
      RunDownsampling<Feed::DcMixTransient>(left, right, h, branch, dcMix, transient, frames, down1,
                                            down2, scale, job.outputGain);
    } else {
      RunDownsampling<Feed::DcMix>(left, right, h, branch, dcMix, transient, frames, down1, down2,
                                   scale, job.outputGain);
    }
  }

  StoreHalfBand(up1, osL.Up1(), osR ? &osR->Up1() : nullptr);
  StoreHalfBand(up2, osL.Up2(), osR ? &osR->Up2() : nullptr);
  StoreHalfBand(down1, osL.Down1(), osR ? &osR->Down1() : nullptr);
  StoreHalfBand(down2, osL.Down2(), osR ? &osR->Down2() : nullptr);
  StoreBands(bands, stages);
  if (job.softTran > 0.0) {
    TransientShaper::Envelopes e = transient.detector;
    e.gain = transient.applied.gain;
    job.shaper->MutableState() = e;
  }
  dcL.MutableX1() = dcMix.x[0];
  dcL.MutableY1() = dcMix.y[0];
  if (dcR) {
    dcR->MutableX1() = dcMix.x[1];
    dcR->MutableY1() = dcMix.y[1];
  }
}

} // namespace

void RunEngineKernelBaseline(const EngineKernelJob& job) {
  KernelBody(job);
}

[[gnu::target("avx2,fma")]] void RunEngineKernelAvx2(const EngineKernelJob& job) {
  KernelBody(job);
}
