#include "equaliser/engine/EqEngine.h"

#include "equaliser/engine/EngineKernel.h"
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

// The setters' requests are read and written without a lock, on the audio thread too.
static_assert(std::atomic<double>::is_always_lock_free &&
              std::atomic<unsigned>::is_always_lock_free);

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

// Why every request is applied: the atomics below are sequentially consistent. A setter stores
// its request's pending mark and then tries to take `applying`; the applying setter clears
// `applying` and then looks for pending marks. In the single order of those four operations,
// either the setter's attempt comes after the clear (the setter takes `applying` and applies its
// own request) or its mark comes before the look (the applying setter sees it and goes round
// again), so no request is left waiting. Taking `applying` after another setter cleared it also
// makes that setter's plain writes to the filters visible to the next one.
void EqEngine::SetParameter(int index, double value, double normalized, double hostRate) {
  const bool known = index >= 0 && index < kParameterRequests;
  Post(parameterRequests[static_cast<std::size_t>(known ? index : kParameterRequests)],
       {value, normalized, hostRate});
  ApplyPendingRequests();
}

void EqEngine::SetSampleRate(double hostRate) {
  Post(sampleRateRequest, {0.0, 0.0, hostRate});
  ApplyPendingRequests();
}

// When another setter is writing the same request at this moment, the two calls overlap and
// this one counts as the earlier: the other's values replace it, so it is not written at all.
void EqEngine::Post(Request& request, const RequestValues& values) {
  unsigned version = request.version.load();
  do {
    if (version & 1u) return;
  } while (!request.version.compare_exchange_weak(version, version + 1));
  request.value.store(values.value);
  request.normalized.store(values.normalized);
  request.hostRate.store(values.hostRate);
  request.version.store(version + 2);
  request.pending.store(true);
}

// False when the request was not pending or a setter was writing it while it was read: that
// setter marks it pending again once it is done, and its values are taken then.
bool EqEngine::Take(Request& request, RequestValues& values) {
  if (!request.pending.exchange(false)) return false;
  const unsigned before = request.version.load();
  values = {request.value.load(), request.normalized.load(), request.hostRate.load()};
  return (before & 1u) == 0 && request.version.load() == before;
}

void EqEngine::ApplyPendingRequests() {
  while (!applying.exchange(true)) {
    ApplyRequests();
    applying.store(false);
    if (!AnyRequestPending()) return;
  }
}

// The sample rate goes first, so a frequency requested beside it is clamped to the new rate's
// range rather than the old one's; the parameters waiting beside it may carry the rate they were
// set at before it, so its oversampled rate is the one left.
void EqEngine::ApplyRequests() {
  RequestValues rate{}, values{};
  const bool rateChanged = Take(sampleRateRequest, rate);
  if (rateChanged) ApplySampleRate(rate.hostRate);
  for (int i = 0; i <= kParameterRequests; ++i)
    if (Take(parameterRequests[static_cast<std::size_t>(i)], values))
      ApplyParameter(i < kParameterRequests ? i : -1, values);
  if (rateChanged) oversampledRate.store(kOversampling * rate.hostRate);
}

bool EqEngine::AnyRequestPending() const {
  if (sampleRateRequest.pending.load()) return true;
  for (const Request& request : parameterRequests)
    if (request.pending.load()) return true;
  return false;
}

void EqEngine::ApplyParameter(int index, const RequestValues& request) {
  const double value = request.value;
  switch (index) {
  case 0:
    mix.store(request.normalized * kMixPerNormalizedDrive);
    driveGain.store(std::exp(value * kLn10Over20));
    break;
  case 8:
    phaseInverted.store(value > 0.0);
    break;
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
  oversampledRate.store(kOversampling * request.hostRate);
  for (EqStage* stage : {&stageL1, &stageR1, &stageL2, &stageR2})
    stage->SetParameter(index, value);
}

void EqEngine::ApplySampleRate(double hostRate) {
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
