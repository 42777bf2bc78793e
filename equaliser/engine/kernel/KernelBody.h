#pragma once

// The kernel's whole chain, built from the parts in this folder: included once by each of the
// kernel's translation units (EngineKernelBaseline.cpp, EngineKernelAvx2.cpp,
// EngineKernelAvx512.cpp), each compiled for its own instruction set, so the helpers, all
// forced inline, are compiled three times.

#ifndef KORVEL_ENGINE_KERNEL_UNIT
#error "a private header of the engine kernel, included only by its translation units"
#endif

#include "equaliser/engine/DcBlocker.h"
#include "equaliser/engine/EngineKernel.h"
#include "equaliser/engine/EqStage.h"
#include "equaliser/engine/Oversampler.h"
#include "equaliser/engine/TransientShaper.h"
#include "equaliser/engine/kernel/BandPipeline.h"
#include "equaliser/engine/kernel/DcMix.h"
#include "equaliser/engine/kernel/DownsamplingPipeline.h"
#include "equaliser/engine/kernel/HalfBandPipeline.h"
#include "equaliser/engine/kernel/Lanes.h"
#include "equaliser/engine/kernel/TransientPipeline.h"
#include "equaliser/engine/kernel/UpsamplingPipeline.h"

#include <algorithm>

namespace {

// The gain is `gain` for every frame, or gains[i] for frame i while it moves.
template <bool Moving>
KERNEL_INLINE void RunDrive(double* work, const double* left, const double* right, int count,
                            double gain, const double* gains) {
  for (int i = 0; i < count; ++i) {
    V2 v = {left[i], right ? right[i] : 0.0};
    const M2 finite = (v - v) == 0.0; // false for infinities and NaN
    const double g = Moving ? gains[i] : gain;
    v = vector_math::Select(finite, g * v, V2{});
    Store2(work + 2 * i, v);
  }
}

template <bool Mono>
KERNEL_INLINE void RunDownsamplingFor(const DownsamplingChunk& chunk, DownsamplingLanes& down,
                                      bool moving, bool transient) {
  if (moving) {
    if (transient)
      RunDownsampling<Feed::DcMixTransient, true, Mono>(chunk, down);
    else
      RunDownsampling<Feed::DcMix, true, Mono>(chunk, down);
  } else if (transient) {
    RunDownsampling<Feed::DcMixTransient, false, Mono>(chunk, down);
  } else {
    RunDownsampling<Feed::DcMix, false, Mono>(chunk, down);
  }
}

// A job's states in lanes, loaded before its first chunk and stored after its
// last, and what its chunks share.
struct KernelState {
  HalfBandLanes up1, up2;
  BandLanes bands;
  DownsamplingLanes down;
  double driveGain; // with the polarity's sign, while it stands still
  double scale;     // the half-band filters' output scale
  double* h;        // the 4x signal
  double* branch;   // the saturation branch
};

KERNEL_INLINE void LoadKernel(KernelState& s, EqStage* const stages[4],
                              const EngineKernelJob& job) {
  Oversampler& osL = *job.oversampler[0];
  Oversampler* osR = job.oversampler[1];
  LoadHalfBand(s.up1, osL.Up1(), osR ? &osR->Up1() : nullptr);
  LoadHalfBand(s.up2, osL.Up2(), osR ? &osR->Up2() : nullptr);
  LoadHalfBand(s.down.down1, osL.Down1(), osR ? &osR->Down1() : nullptr);
  LoadHalfBand(s.down.down2, osL.Down2(), osR ? &osR->Down2() : nullptr);
  LoadBands(s.bands, stages);
  const DcBlocker& dcL = *job.dcBlocker[0];
  const DcBlocker* dcR = job.dcBlocker[1];
  DcMix& dcMix = s.down.dcMix;
  dcMix.coef = V2{dcL.Coef(), dcR ? dcR->Coef() : 0.0};
  dcMix.x = V2{dcL.X1(), dcR ? dcR->X1() : 0.0};
  dcMix.y = V2{dcL.Y1(), dcR ? dcR->Y1() : 0.0};
  dcMix.mix = job.mix;
  dcMix.dry = 1.0 - job.mix;

  TransientPipe& transient = s.down.transient;
  transient.settings = job.shaper->LoadSettings();
  transient.detector = job.shaper->State();
  transient.applied = transient.detector;
  transient.amount = job.softTran;

  s.driveGain = job.driveGain;
  s.scale = osL.Down1().OutputScale();
  static_assert(16 * kKernelChunkFrames + 4 * kTransientRing <= kKernelBufferSize);
  s.h = job.buffer;
  s.branch = s.h + 8 * kKernelChunkFrames;
  double* scratch = s.branch + 8 * kKernelChunkFrames;
  transient.medium = scratch;
  transient.fast = scratch + kTransientRing;
  transient.slow = scratch + 2 * kTransientRing;
  transient.candidate = scratch + 3 * kTransientRing;
}

// The whole chain, chunk by chunk. The states run in copies of their own, as
// they did before the kernel had a state record: used in place there, the
// plain x86-64 build measured about 1 % slower, at the edge of the noise.
KERNEL_INLINE void RunChunks(KernelState& s, const EngineKernelJob& job) {
  HalfBandLanes up1 = s.up1, up2 = s.up2;
  BandLanes bands = s.bands;
  DownsamplingLanes down = s.down;
  double* const h = s.h;
  double* const branch = s.branch;
  const MovingGains* moving = job.moving;
  for (int start = 0; start < job.frames; start += kKernelChunkFrames) {
    const int frames = std::min(kKernelChunkFrames, job.frames - start);
    const int high = 4 * frames;
    const double* right = job.input[1] ? job.input[1] + start : nullptr;
    if (moving)
      RunDrive<true>(job.work, job.input[0] + start, right, frames, 0.0, moving->drive + start);
    else
      RunDrive<false>(job.work, job.input[0] + start, right, frames, s.driveGain, nullptr);
    RunUpsampling(h, job.work, frames, up1, up2);
    RunBands(h, high, bands, *job.firstStage[0], *job.bands);
    const DownsamplingChunk chunk{job.output[0] + start,
                                  job.output[1] ? job.output[1] + start : nullptr,
                                  h,
                                  branch,
                                  frames,
                                  s.scale,
                                  job.outputGain,
                                  moving ? moving->output + start : nullptr,
                                  moving ? moving->mix + start : nullptr,
                                  moving ? moving->softTran + start : nullptr};
    if (right)
      RunDownsamplingFor<false>(chunk, down, moving != nullptr, job.transient);
    else
      RunDownsamplingFor<true>(chunk, down, moving != nullptr, job.transient);
  }
  s.up1 = up1;
  s.up2 = up2;
  s.bands = bands;
  s.down = down;
}

KERNEL_INLINE void StoreKernel(const KernelState& s, EqStage* const stages[4],
                               const EngineKernelJob& job) {
  Oversampler& osL = *job.oversampler[0];
  Oversampler* osR = job.oversampler[1];
  StoreHalfBand(s.up1, osL.Up1(), osR ? &osR->Up1() : nullptr);
  StoreHalfBand(s.up2, osL.Up2(), osR ? &osR->Up2() : nullptr);
  StoreHalfBand(s.down.down1, osL.Down1(), osR ? &osR->Down1() : nullptr);
  StoreHalfBand(s.down.down2, osL.Down2(), osR ? &osR->Down2() : nullptr);
  StoreBands(s.bands, stages);
  if (job.transient) {
    TransientShaper::Envelopes e = s.down.transient.detector;
    e.gain = s.down.transient.applied.gain;
    job.shaper->MutableState() = e;
  }
  DcBlocker& dcL = *job.dcBlocker[0];
  DcBlocker* dcR = job.dcBlocker[1];
  dcL.MutableX1() = s.down.dcMix.x[0];
  dcL.MutableY1() = s.down.dcMix.y[0];
  if (dcR) {
    dcR->MutableX1() = s.down.dcMix.x[1];
    dcR->MutableY1() = s.down.dcMix.y[1];
  }
}

KERNEL_INLINE void KernelBody(const EngineKernelJob& job) {
  EqStage* const stages[4] = {job.firstStage[0], job.firstStage[1], job.secondStage[0],
                              job.secondStage[1]};
  KernelState s;
  LoadKernel(s, stages, job);
  RunChunks(s, job);
  StoreKernel(s, stages, job);
}

} // namespace
