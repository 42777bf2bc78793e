#include "equaliser/engine/EqEngine.h"

#include "equaliser/engine/EngineKernel.h"
#include "equaliser/engine/KorvelParameters.h"
#include "equaliser/engine/SaturationCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <xmmintrin.h>

namespace {

constexpr double kLn10Over20 = 0.11512925464970228;
constexpr double kDcCutoff = 15.0;
constexpr double kMixPerNormalizedDrive = 0.075;

// Subnormal results flushed to zero and subnormal operands read as zero for
// the length of a process call, then the caller's setting back. The DC blocker
// and the envelopes have no flush of their own: after a few seconds of silence
// their states would settle on a subnormal value for good and make every later
// sample pay the processor's penalty for it. Only values below 2.2e-308 change.
class ScopedFlushSubnormals {
public:
  ScopedFlushSubnormals() : saved(_mm_getcsr()) {
    _mm_setcsr(saved | kFlushToZero | kZeroOperands);
  }
  ~ScopedFlushSubnormals() { _mm_setcsr(saved); }
  ScopedFlushSubnormals(const ScopedFlushSubnormals&) = delete;
  ScopedFlushSubnormals& operator=(const ScopedFlushSubnormals&) = delete;

private:
  static constexpr unsigned kFlushToZero = 0x8000;
  static constexpr unsigned kZeroOperands = 0x0040;
  unsigned saved;
};

} // namespace

struct EqEngine::BlockSettings {
  double driveGain;
  double mix;
  double outputGain;
  double softTran;
  bool phaseInverted;
};

bool EqEngine::SupportsSampleRate(double hostRate) {
  // Stability only grows with the rate, so the whole part deciding covers the rate itself.
  const double rate = kOversampling * std::floor(hostRate);
  if (!std::isfinite(rate)) return false;
  const bool dcBlockerStable = DcBlocker::CoefficientFor(kDcCutoff, rate) > -1.0;
  const bool bandFiltersStable = BandFilter::MaxFrequencyFor(rate) > 0.0;
  return dcBlockerStable && bandFiltersStable;
}

EqEngine::EqEngine(double sampleRate)
    : dcBlockerL(kDcCutoff, kOversampling * sampleRate),
      dcBlockerR(kDcCutoff, kOversampling * sampleRate),
      transientShaper(kFastShape, kSlowShape, kOversampling * sampleRate),
      stageL1(kOversampling * sampleRate), stageR1(kOversampling * sampleRate),
      stageL2(kOversampling * sampleRate), stageR2(kOversampling * sampleRate),
      work(2 * kMaxBlockFrames), oversampledRate(kOversampling * sampleRate) {
  // The kernel's transient stage is written for these shapes' exponents.
  static_assert(kFastShape == 0.25 && kSlowShape == 0.75);
  SelectKernel(Kernel::Automatic);
}

void EqEngine::SetParameter(int index, double value, double normalized, double hostRate) {
  const std::lock_guard<std::mutex> guard(setterLock);
  switch (index) {
  case kDrive:
    mix.store(normalized * kMixPerNormalizedDrive);
    driveGain.store(std::exp(value * kLn10Over20));
    break;
  case kPhase:
    phaseInverted.store(value > 0.0);
    break;
  case kBypass:
    bypassed.store(value > 0.0);
    break;
  case kOutput:
    outputGain.store(std::exp(value * kLn10Over20));
    break;
  case kSoftTran:
    softTran.store(value);
    break;
  default:
    break;
  }
  oversampledRate.store(kOversampling * hostRate);
  for (EqStage* stage : {&stageL1, &stageR1, &stageL2, &stageR2})
    stage->SetParameter(index, value);
}

void EqEngine::SetSampleRate(double hostRate) {
  const std::lock_guard<std::mutex> guard(setterLock);
  const double rate = kOversampling * hostRate;
  oversampledRate.store(rate);
  for (EqStage* stage : {&stageL1, &stageR1, &stageL2, &stageR2})
    stage->SetSampleRate(rate);
  dcBlockerL.SetSampleRate(rate);
  dcBlockerR.SetSampleRate(rate);
  transientShaper.Configure(kFastShape, kSlowShape, rate);
}

const EqStage& EqEngine::Stage(int channel, int position) const {
  if (channel == 0) return position == 0 ? stageL1 : stageL2;
  return position == 0 ? stageR1 : stageR2;
}

const Oversampler& EqEngine::ChannelOversampler(int channel) const {
  return channel == 0 ? oversamplerL : oversamplerR;
}

const DcBlocker& EqEngine::ChannelDcBlocker(int channel) const {
  return channel == 0 ? dcBlockerL : dcBlockerR;
}

void EqEngine::SelectKernel(Kernel kernel) {
  useAvx2 = kernel == Kernel::Automatic && __builtin_cpu_supports("avx2") &&
            __builtin_cpu_supports("fma");
}

EqEngine::BlockSettings EqEngine::ReadSettings() const {
  return {driveGain.load(std::memory_order_relaxed), mix.load(std::memory_order_relaxed),
          outputGain.load(std::memory_order_relaxed), softTran.load(std::memory_order_relaxed),
          phaseInverted.load(std::memory_order_relaxed)};
}

void EqEngine::ProcessMono(const double* const* inputs, double* const* outputs, int count) {
  if (count <= 0 || !inputs || !outputs || !inputs[0] || !outputs[0]) return;
  const ScopedFlushSubnormals flush;
  const BlockSettings settings = ReadSettings();
  for (int start = 0; start < count; start += kMaxBlockFrames) {
    const int slice = std::min(kMaxBlockFrames, count - start);
    ProcessMonoSlice(inputs[0] + start, outputs[0] + start, slice, settings);
  }
}

void EqEngine::ProcessStereo(const double* const* inputs, double* const* outputs, int count) {
  if (count <= 0 || !inputs || !outputs || !inputs[0] || !inputs[1] || !outputs[0] || !outputs[1])
    return;
  const ScopedFlushSubnormals flush;
  const BlockSettings settings = ReadSettings();
  for (int start = 0; start < count; start += kMaxBlockFrames) {
    const int slice = std::min(kMaxBlockFrames, count - start);
    const double* in[2] = {inputs[0] + start, inputs[1] + start};
    double* out[2] = {outputs[0] + start, outputs[1] + start};
    ProcessStereoSlice(in, out, slice, settings);
  }
}

void EqEngine::ProcessMonoSlice(const double* input, double* output, int n,
                                const BlockSettings& s) {
  EngineKernelJob job{};
  job.input[0] = input;
  job.output[0] = output;
  job.oversampler[0] = &oversamplerL;
  job.firstStage[0] = &stageL1;
  job.secondStage[0] = &stageL2;
  job.dcBlocker[0] = &dcBlockerL;
  Run(job, n, s);
}

void EqEngine::ProcessStereoSlice(const double* const* inputs, double* const* outputs, int n,
                                  const BlockSettings& s) {
  EngineKernelJob job{};
  job.input[0] = inputs[0];
  job.input[1] = inputs[1];
  job.output[0] = outputs[0];
  job.output[1] = outputs[1];
  job.oversampler[0] = &oversamplerL;
  job.oversampler[1] = &oversamplerR;
  job.firstStage[0] = &stageL1;
  job.firstStage[1] = &stageR1;
  job.secondStage[0] = &stageL2;
  job.secondStage[1] = &stageR2;
  job.dcBlocker[0] = &dcBlockerL;
  job.dcBlocker[1] = &dcBlockerR;
  Run(job, n, s);
}

void EqEngine::Run(EngineKernelJob& job, int n, const BlockSettings& s) {
  job.frames = n;
  job.driveGain = s.driveGain;
  job.mix = s.mix;
  job.outputGain = s.outputGain;
  job.softTran = s.softTran;
  job.phaseInverted = s.phaseInverted;
  job.shaper = &transientShaper;
  job.work = work.Data();
  if (useAvx2.load(std::memory_order_relaxed)) {
    job.saturationCurve = SaturationCurveAvx2;
    RunEngineKernelAvx2(job);
  } else {
    job.saturationCurve = SaturationCurveBaseline;
    RunEngineKernelBaseline(job);
  }
}
