/*
 * Runs each audio channel through drive, oversampled filtering and a blended saturation branch,
 * then output gain. Parameter changes land in atomics and in the four filter stages, while each
 * process call copies the atomics once and works through its block in slices that fit the work
 * buffers. Within a slice the signal sits in an oversampler's B buffer from Upsample to
 * Downsample, and its A buffer carries the saturated branch. The mono path uses only the left
 * channel's objects and the shared transient shaper.
 */
#include "equaliser/EqEngine.h"

#include "equaliser/SaturateBlock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// ln(10)/20, so exp(dB * this) equals 10^(dB/20): 6 dB gives about 1.995 and -12 dB about 0.251.
constexpr double kLn10Over20 = 0.11512925464970228;
constexpr double kDcCutoff = 15.0;
constexpr double kSaturationDrive = 3.0;
// Caps the saturated share: a normalized value of 1 gives a mix of 0.075, and 0.5 gives 0.0375.
constexpr double kMixPerNormalizedDrive = 0.075;

// The drive gain and polarity, at the host rate. A non-finite sample would
// poison every recursive state for good, so it enters the chain as silence.
void ApplyDrive(double* work, const double* input, int count, double gain) {
  for (int i = 0; i < count; ++i) {
    const double x = input[i];
    work[i] = std::isfinite(x) ? gain * x : 0.0;
  }
}

void Invert(double* work, int count) {
  for (int i = 0; i < count; ++i)
    work[i] = -work[i];
}

void Arctangent(double* out, const double* in, int count) {
  for (int i = 0; i < count; ++i)
    out[i] = std::atan(in[i]);
}

// Crossfades in place and overwrites both buffers; the result is left in filtered. With mix
// 0.0375, a filtered sample of 1.0 and a branch sample of 0.5 give 0.9625 + 0.01875 = 0.98125.
void Mix(double* filtered, double* branch, int count, double mix) {
  for (int i = 0; i < count; ++i)
    branch[i] = mix * branch[i];
  for (int i = 0; i < count; ++i)
    filtered[i] = (1.0 - mix) * filtered[i];
  for (int i = 0; i < count; ++i)
    filtered[i] = filtered[i] + branch[i];
}

void ApplyOutput(double* output, const double* result, int count, double gain) {
  for (int i = 0; i < count; ++i)
    output[i] = gain * result[i];
}

} // namespace

struct EqEngine::BlockSettings {
  double driveGain;
  double mix;
  double outputGain;
  double softTran;
  bool phaseInverted;
};

// Everything that runs between Upsample and Downsample is built for the multiplied rate. The work
// buffers stay at the host rate and hold one slice.
EqEngine::EqEngine(double sampleRate)
    : dcBlockerL(kDcCutoff, kOversampling * sampleRate),
      dcBlockerR(kDcCutoff, kOversampling * sampleRate),
      transientShaper(kFastShape, kSlowShape, kOversampling * sampleRate),
      stageL1(kOversampling * sampleRate), stageR1(kOversampling * sampleRate),
      stageL2(kOversampling * sampleRate), stageR2(kOversampling * sampleRate),
      workL(kMaxBlockFrames), workR(kMaxBlockFrames), oversampledRate(kOversampling * sampleRate) {
  SelectKernel(Kernel::Automatic);
}

void EqEngine::SetParameter(int index, double value, double normalized, double hostRate) {
  switch (index) {
  case 0:
    mix.store(normalized * kMixPerNormalizedDrive);
    driveGain.store(std::exp(value * kLn10Over20));
    break;
  case 8:
    phaseInverted.store(value > 0.0);
    break;
  // The slices never read this flag; Korvel::ProcessDouble asks for it and does the crossfade
  // outside the engine.
  case 9:
    bypassed.store(value > 0.0);
    break;
  case 14:
    outputGain.store(std::exp(value * kLn10Over20));
    break;
  case 15:
    softTran.store(value);
    break;
  default:
    break;
  }
  oversampledRate.store(kOversampling * hostRate);
  // Every index is forwarded, including those with a case above, so the stages decide for
  // themselves which ones concern them.
  for (EqStage* stage : {&stageL1, &stageR1, &stageL2, &stageR2})
    stage->SetParameter(index, value);
}

void EqEngine::SetSampleRate(double hostRate) {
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

// The flag is set only for Automatic on a processor that reports both AVX2 and FMA; any other
// kernel value clears it.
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
  // Read once before the loop, so a change of gain, mix or polarity during the block takes effect
  // at the next call, not between two slices.
  const BlockSettings settings = ReadSettings();
  for (int start = 0; start < count; start += kMaxBlockFrames) {
    // The last slice takes the remainder: kMaxBlockFrames + 1 frames run as one full slice and one
    // of a single frame.
    const int slice = std::min(kMaxBlockFrames, count - start);
    ProcessMonoSlice(inputs[0] + start, outputs[0] + start, slice, settings);
  }
}

void EqEngine::ProcessStereo(const double* const* inputs, double* const* outputs, int count) {
  if (count <= 0 || !inputs || !outputs || !inputs[0] || !inputs[1] || !outputs[0] || !outputs[1])
    return;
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
  const int high = kOversampling * n;
  double* a = oversamplerL.BufferA();
  double* b = oversamplerL.BufferB();
  ApplyDrive(workL.Data(), input, n, s.driveGain);
  if (s.phaseInverted) Invert(workL.Data(), n);
  oversamplerL.Upsample(workL.Data(), n);
  stageL1.Process(b, high);
  stageL2.Process(b, high);
  // The branch is taken after both stages, and b must stay untouched until Mix, which needs it as
  // the unsaturated part. Only the branch passes the DC blocker.
  Arctangent(a, b, high);
  SaturateBlock(a, high, kSaturationDrive);
  dcBlockerL.Process(a, high);
  Mix(b, a, high, s.mix);
  if (s.softTran > 0.0) transientShaper.ProcessMono(b, high, s.softTran);
  // From here the first n samples of b are the result at the host rate.
  oversamplerL.Downsample(n);
  ApplyOutput(output, b, n, s.outputGain);
}

void EqEngine::ProcessStereoSlice(const double* const* inputs, double* const* outputs, int n,
                                  const BlockSettings& s) {
  const int high = kOversampling * n;
  double* aL = oversamplerL.BufferA();
  double* bL = oversamplerL.BufferB();
  double* aR = oversamplerR.BufferA();
  double* bR = oversamplerR.BufferB();
  ApplyDrive(workL.Data(), inputs[0], n, s.driveGain);
  if (s.phaseInverted) Invert(workL.Data(), n);
  // Both inputs are copied into work buffers before any output is written, so the outputs may
  // share memory with the inputs.
  ApplyDrive(workR.Data(), inputs[1], n, s.driveGain);
  if (s.phaseInverted) Invert(workR.Data(), n);
  oversamplerL.Upsample(workL.Data(), n);
  oversamplerR.Upsample(workR.Data(), n);
  stageL1.Process(bL, high);
  stageR1.Process(bR, high);
  stageL2.Process(bL, high);
  stageR2.Process(bR, high);
  Arctangent(aL, bL, high);
  Arctangent(aR, bR, high);
  SaturateBlock(aL, high, kSaturationDrive);
  SaturateBlock(aR, high, kSaturationDrive);
  dcBlockerL.Process(aL, high);
  dcBlockerR.Process(aR, high);
  Mix(bL, aL, high, s.mix);
  Mix(bR, aR, high, s.mix);
  // One shaper serves both channels, so both must be mixed before this call. At zero it is skipped
  // entirely.
  if (s.softTran > 0.0) transientShaper.ProcessStereo(bL, bR, high, s.softTran);
  oversamplerL.Downsample(n);
  oversamplerR.Downsample(n);
  ApplyOutput(outputs[0], bL, n, s.outputGain);
  ApplyOutput(outputs[1], bR, n, s.outputGain);
}
