// The kernel's helpers pass vectors by value only between forced-inline
// functions, so no call with the changed vector ABI is ever made.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "equaliser/EngineKernel.h"

#include "equaliser/DcBlocker.h"
#include "equaliser/EqStage.h"
#include "equaliser/Oversampler.h"
#include "equaliser/SaturationCurve.h"
#include "equaliser/TransientShaper.h"
#include "equaliser/VectorMath.h"

#include <algorithm>
#include <cstdint>

// How the lanes are used:
// - host-rate and 4x signals are stored interleaved, left then right, so one
//   two-lane vector is one sample of both channels;
// - a half-band filter runs its two all-pass chains for both channels in one
//   four-lane vector {chain 0 L, chain 0 R, chain 1 L, chain 1 R};
// - the band filters run {stage 1 L, stage 1 R, stage 2 L, stage 2 R}, with
//   stage 2 four samples behind stage 1 and each filter one sample behind the
//   one before it, so the eight recursions of an iteration are independent and
//   their latencies overlap. The arithmetic per sample and filter is that of
//   the filter classes, in the same order.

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
KERNEL_INLINE V4 Flush(V4 r) {
  return (r + kDenormalFlush) - kDenormalFlush;
}
KERNEL_INLINE V4 Sqrt(V4 v) {
  return V4{__builtin_sqrt(v[0]), __builtin_sqrt(v[1]), __builtin_sqrt(v[2]), __builtin_sqrt(v[3])};
}
KERNEL_INLINE V4 Max(V4 a, V4 b) {
  return a < b ? b : a;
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

// Both chains, both channels: lanes 0-1 run chain 0, lanes 2-3 chain 1.
KERNEL_INLINE V4 RunChains(HalfBandLanes& h, V4 s) {
  for (int p = 0; p < kSectionPairs; ++p) {
    const V4 t = Flush((s - h.y[p]) * h.c[p] + h.x[p]);
    h.x[p] = s;
    h.y[p] = t;
    s = t;
  }
  return s;
}

// ---- Band filters ----

struct BandLanes {
  V4 lsX1, lsY1, pkX1, pkX2, pkY1, pkY2, hsX1, hsY1, hpX1, hpX2, hpY1, hpY2;
};

// The filters' outputs of the previous iteration.
struct BandPipe {
  V4 ls, pk, hs, hp;
};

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

// Coefficients are reread for every sample, from the left channel's first
// stage for all four lanes: the engine gives every stage the same settings, so
// the other stages hold the same values (while a change is being stored one
// sample may mix old and new values, as with any filter).
KERNEL_INLINE BandCoefs LoadCoefs(const EqStage& stage) {
  const auto ls = stage.LowShelf().Load();
  const auto pk = stage.Peak().Load();
  const auto hs = stage.HighShelf().Load();
  const auto hp = stage.HighPass().Load();
  return {Splat(ls.a1),    Splat(ls.b0),         Splat(ls.gain - 1.0), Splat(pk.beta),
          Splat(pk.gamma), Splat(pk.h),          Splat(pk.gain - 1.0), Splat(hs.a1),
          Splat(hs.b0),    Splat(hs.gain - 1.0), Splat(hp.beta),       Splat(hp.gamma),
          Splat(hp.a)};
}

// One iteration: the low shelf takes a new sample (stage 1) and the stage-1
// high-pass output (stage 2); every other filter takes its predecessor's
// output of the previous iteration. Returns the stage-2 high-pass output.
// Masked lanes keep their state and pass their input through.
template <bool Masked>
KERNEL_INLINE V2 BandStep(BandLanes& s, BandPipe& p, V2 in, const BandCoefs& c,
                          const BandMasks& m) {
  V4 x = __builtin_shufflevector(Twice(in), p.hp, 0, 1, 4, 5);
  V4 r = Flush((x + s.lsX1) * c.lsB0 + c.lsA1 * s.lsY1);
  V4 ls = x + c.lsGain * r;
  if constexpr (Masked) {
    s.lsX1 = m.ls ? x : s.lsX1;
    s.lsY1 = m.ls ? r : s.lsY1;
    ls = m.ls ? ls : x;
  } else {
    s.lsX1 = x;
    s.lsY1 = r;
  }

  x = p.ls;
  r = Flush(2.0 * ((x - s.pkX2) * c.pkH + c.pkGamma * s.pkY1 - c.pkBeta * s.pkY2));
  V4 pk = x + c.pkGain * r;
  if constexpr (Masked) {
    s.pkX2 = m.pk ? s.pkX1 : s.pkX2;
    s.pkX1 = m.pk ? x : s.pkX1;
    s.pkY2 = m.pk ? s.pkY1 : s.pkY2;
    s.pkY1 = m.pk ? r : s.pkY1;
    pk = m.pk ? pk : x;
  } else {
    s.pkX2 = s.pkX1;
    s.pkX1 = x;
    s.pkY2 = s.pkY1;
    s.pkY1 = r;
  }

  x = p.pk;
  r = Flush((x - s.hsX1) * c.hsB0 + c.hsA1 * s.hsY1);
  V4 hs = x + c.hsGain * r;
  if constexpr (Masked) {
    s.hsX1 = m.hs ? x : s.hsX1;
    s.hsY1 = m.hs ? r : s.hsY1;
    hs = m.hs ? hs : x;
  } else {
    s.hsX1 = x;
    s.hsY1 = r;
  }

  x = p.hs;
  r = Flush(2.0 * ((x - 2.0 * s.hpX1 + s.hpX2) * c.hpA + c.hpGamma * s.hpY1 - c.hpBeta * s.hpY2));
  V4 hp = r;
  if constexpr (Masked) {
    s.hpX2 = m.hp ? s.hpX1 : s.hpX2;
    s.hpX1 = m.hp ? x : s.hpX1;
    s.hpY2 = m.hp ? s.hpY1 : s.hpY2;
    s.hpY1 = m.hp ? r : s.hpY1;
    hp = m.hp ? hp : x;
  } else {
    s.hpX2 = s.hpX1;
    s.hpX1 = x;
    s.hpY2 = s.hpY1;
    s.hpY1 = r;
  }

  p = {ls, pk, hs, hp};
  return High(hp);
}

constexpr int kPipelineDepth = 7; // stage-2 high-pass runs seven samples behind
// Coefficients are reread every this many samples of the high rate (83 us at a
// host rate of 48 kHz): rereading them for every sample costs more than all
// the filter arithmetic, because atomic loads keep them out of registers.
constexpr int kCoefficientInterval = 16;

KERNEL_INLINE std::int64_t Active(int sample, int count, bool bypassed) {
  return (sample >= 0 && sample < count && !bypassed) ? -1 : 0;
}

KERNEL_INLINE M4 LaneMask(int i, int offset, int count, bool bypass1, bool bypass2) {
  const std::int64_t first = Active(i - offset, count, bypass1);
  const std::int64_t second = Active(i - 4 - offset, count, bypass2);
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
  const EqStage::Bypass b1 = first.LoadBypass(), b2 = second.LoadBypass();
  const bool anyBypass = b1.lowShelf || b1.peak || b1.highShelf || b1.highPass || b2.lowShelf ||
                         b2.peak || b2.highShelf || b2.highPass;
  BandPipe p{};
  const int total = count + kPipelineDepth;
  for (int i = 0; i < total;) {
    if (!anyBypass && i >= kPipelineDepth && i < count) {
      while (i < count) {
        const BandCoefs coefs = LoadCoefs(first);
        const int end = std::min(count, i + kCoefficientInterval);
        for (; i < end; ++i) {
          const V2 out = BandStep<false>(s, p, Load2(h + 2 * i), coefs, BandMasks{});
          Store2(h + 2 * (i - kPipelineDepth), out);
        }
      }
      continue;
    }
    const V2 in = i < count ? Load2(h + 2 * i) : V2{};
    const V2 out = BandStep<true>(s, p, in, LoadCoefs(first), MasksAt(i, count, b1, b2));
    if (i >= kPipelineDepth) Store2(h + 2 * (i - kPipelineDepth), out);
    ++i;
  }
  state = s;
}

// ---- Saturation branch, DC blocker and mix ----

// The curve has no recursion and runs as its own passes (with fused
// multiply-adds where available); the DC blocker's recursion follows.
KERNEL_INLINE void RunBranch(double* h, double* branch, int count, double mix, V2 dcCoef, V2& dcX,
                             V2& dcY, void (*curve)(double*, const double*, int)) {
  curve(branch, h, 2 * count);
  const double dry = 1.0 - mix;
  for (int j = 0; j < count; ++j) {
    const V2 x = Load2(branch + 2 * j);
    const V2 y = x - dcX + dcCoef * dcY;
    dcX = x;
    dcY = y;
    Store2(h + 2 * j, dry * Load2(h + 2 * j) + mix * y);
  }
}

// ---- Transient stage ----

// The engine's shapes give the exponents -0.5 (fast) and 1 (slow), so the
// gain is max(1, s/m) / sqrt(max(1, f/m)).
KERNEL_INLINE void RunTransient(double* h, int count, double amount, TransientShaper& shaper,
                                double* scratch) {
  const TransientShaper::Settings s = shaper.LoadSettings();
  TransientShaper::Envelopes e = shaper.State();
  double* medium = scratch;
  double* fast = scratch + count;
  double* slow = scratch + 2 * count;
  double* candidate = scratch + 3 * count;
  for (int j = 0; j < count; ++j) {
    const double d = std::max(__builtin_fabs(h[2 * j]), __builtin_fabs(h[2 * j + 1]));
    e.medium = (1.0 - s.mediumCoef) * d + s.mediumCoef * e.medium;
    e.fast = (1.0 - s.fastCoef) * d + s.fastCoef * e.fast;
    e.slow = (1.0 - s.slowCoef) * d + s.slowCoef * e.slow;
    medium[j] = e.medium;
    fast[j] = e.fast;
    slow[j] = e.slow;
  }
  for (int j = 0; j < count; j += 4) {
    const V4 m = Sqrt(Load4(medium + j));
    const V4 f = Sqrt(Load4(fast + j));
    const V4 sl = Sqrt(Load4(slow + j));
    const V4 one = V4{} + 1.0;
    Store4(candidate + j, Max(one, sl / m) / Sqrt(Max(one, f / m)));
  }
  for (int j = 0; j < count; ++j) {
    if (medium[j] > 0.0) e.gain = candidate[j];
    const V2 x = Load2(h + 2 * j);
    Store2(h + 2 * j, x + (x * e.gain - x) * amount);
  }
  shaper.MutableState() = e;
}

// ---- The chain ----

KERNEL_INLINE void RunDrive(double* work, const double* left, const double* right, int count,
                            double gain) {
  for (int i = 0; i < count; ++i) {
    V2 v = {left[i], right ? right[i] : 0.0};
    const M2 finite = (v - v) == 0.0; // false for infinities and NaN
    v = finite ? gain * v : V2{};
    Store2(work + 2 * i, v);
  }
}

// The second step works on the first step's output of the previous frame, so
// the two chains of all-pass sections overlap instead of queueing.
KERNEL_INLINE void RunUpsampling(double* h, const double* work, int count, HalfBandLanes& up1State,
                                 HalfBandLanes& up2State) {
  HalfBandLanes up1 = up1State, up2 = up2State;
  V4 pending = RunChains(up1, Twice(Load2(work)));
  for (int i = 0; i < count; ++i) {
    const V4 twice = pending;
    if (i + 1 < count) pending = RunChains(up1, Twice(Load2(work + 2 * (i + 1))));
    Store4(h + 8 * i, RunChains(up2, Twice(Low(twice))));
    Store4(h + 8 * i + 4, RunChains(up2, Twice(High(twice))));
  }
  up1State = up1;
  up2State = up2;
}

KERNEL_INLINE V2 Average(V4 chains, double scale) {
  return (Low(chains) + High(chains)) * scale;
}

// As in upsampling, the second step lags the first by one frame.
KERNEL_INLINE void RunDownsampling(double* left, double* right, const double* h, int count,
                                   HalfBandLanes& down1State, HalfBandLanes& down2State,
                                   double scale, double outputGain) {
  HalfBandLanes down1 = down1State, down2 = down2State;
  V4 pending{};
  for (int i = 0; i <= count; ++i) {
    const V4 halves = pending;
    if (i < count) {
      const V2 a0 = Average(RunChains(down1, SwapHalves(Load4(h + 8 * i))), scale);
      const V2 a1 = Average(RunChains(down1, SwapHalves(Load4(h + 8 * i + 4))), scale);
      pending = Join(a1, a0);
    }
    if (i > 0) {
      const V2 out = outputGain * Average(RunChains(down2, halves), scale);
      left[i - 1] = out[0];
      if (right) right[i - 1] = out[1];
    }
  }
  down1State = down1;
  down2State = down2;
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
  const V2 dcCoef = {dcL.Coef(), dcR ? dcR->Coef() : 0.0};
  V2 dcX = {dcL.X1(), dcR ? dcR->X1() : 0.0};
  V2 dcY = {dcL.Y1(), dcR ? dcR->Y1() : 0.0};

  const double gain = job.phaseInverted ? -job.driveGain : job.driveGain;
  const double scale = osL.Down1().OutputScale();
  double* h = osL.BufferB();
  double* scratch = h + 8 * kKernelChunkFrames;
  for (int start = 0; start < job.frames; start += kKernelChunkFrames) {
    const int frames = std::min(kKernelChunkFrames, job.frames - start);
    const int high = 4 * frames;
    RunDrive(job.work, job.input[0] + start, job.input[1] ? job.input[1] + start : nullptr, frames,
             gain);
    RunUpsampling(h, job.work, frames, up1, up2);
    RunBands(h, high, bands, *job.firstStage[0], *job.secondStage[0]);
    RunBranch(h, scratch, high, job.mix, dcCoef, dcX, dcY, job.saturationCurve);
    if (job.softTran > 0.0) RunTransient(h, high, job.softTran, *job.shaper, scratch);
    RunDownsampling(job.output[0] + start, job.output[1] ? job.output[1] + start : nullptr, h,
                    frames, down1, down2, scale, job.outputGain);
  }

  StoreHalfBand(up1, osL.Up1(), osR ? &osR->Up1() : nullptr);
  StoreHalfBand(up2, osL.Up2(), osR ? &osR->Up2() : nullptr);
  StoreHalfBand(down1, osL.Down1(), osR ? &osR->Down1() : nullptr);
  StoreHalfBand(down2, osL.Down2(), osR ? &osR->Down2() : nullptr);
  StoreBands(bands, stages);
  dcL.MutableX1() = dcX[0];
  dcL.MutableY1() = dcY[0];
  if (dcR) {
    dcR->MutableX1() = dcX[1];
    dcR->MutableY1() = dcY[1];
  }
}

} // namespace

void RunEngineKernelBaseline(const EngineKernelJob& job) {
  KernelBody(job);
}

[[gnu::target("avx2,fma")]] void RunEngineKernelAvx2(const EngineKernelJob& job) {
  KernelBody(job);
}
