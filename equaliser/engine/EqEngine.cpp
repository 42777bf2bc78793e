#include "equaliser/engine/EqEngine.h"

#include "equaliser/engine/EngineKernel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <xmmintrin.h>

namespace {

constexpr double kLn10Over20 = 0.11512925464970228;
constexpr double kDcCutoff = 15.0;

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
static_assert(std::atomic<double>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

int FramesFor(double seconds, double rate) {
  return static_cast<int>(std::lround(seconds * rate));
}

} // namespace

bool EqEngine::SupportsSampleRate(double hostRate) {
  // Stability only grows with the rate, so the whole part deciding covers the rate itself.
  const double rate = kOversampling * std::floor(hostRate);
  if (!std::isfinite(rate)) return false;
  const bool dcBlockerStable = DcBlocker::CoefficientFor(kDcCutoff, rate) > -1.0;
  const bool bandFiltersStable = BandFilter::MaxFrequencyFor(rate) > 0.0;
  return dcBlockerStable && bandFiltersStable;
}

EqEngine::EqEngine(double sampleRate)
    : oversamplerL(0), oversamplerR(0), dcBlockerL(kDcCutoff, kOversampling * sampleRate),
      dcBlockerR(kDcCutoff, kOversampling * sampleRate),
      transientShaper(kFastShape, kSlowShape, kOversampling * sampleRate),
      stageL1(kOversampling * sampleRate), stageR1(kOversampling * sampleRate),
      stageL2(kOversampling * sampleRate), stageR2(kOversampling * sampleRate),
      work(2 * kKernelChunkFrames), kernelBuffer(kKernelBufferSize),
      movingValues(4 * kKernelChunkFrames), oversampledRate(kOversampling * sampleRate) {
  // The kernel's transient stage is written for these shapes' exponents.
  static_assert(kFastShape == 0.25 && kSlowShape == 0.75);
  SelectKernel(Kernel::Automatic);
}

void EqEngine::SetDrive(double db) {
  if (std::isnan(db)) return;
  const double clamped = std::clamp(db, kMinDriveDb, kMaxDriveDb);
  mix.store((clamped - kMinDriveDb) / (kMaxDriveDb - kMinDriveDb) * kFullDriveMix);
  driveGain.store(std::exp(clamped * kLn10Over20));
}

void EqEngine::SetBandFrequency(EqBand band, double hz) {
  if (std::isnan(hz)) return;
  static constexpr FilterSetting kFrequency[] = {kLowShelfFrequency, kMidFrequency,
                                                 kHighShelfFrequency, kHighPassFrequency};
  Post(filterRequests[kFrequency[static_cast<int>(band)]], hz);
}

void EqEngine::SetBandGain(EqBand band, double stageDb) {
  if (std::isnan(stageDb) || band == EqBand::HighPass) return;
  static constexpr FilterSetting kGain[] = {kLowShelfGain, kMidGain, kHighShelfGain};
  Post(filterRequests[kGain[static_cast<int>(band)]], stageDb);
}

void EqEngine::SetBandBypass(EqBand band, bool on) {
  for (EqStage* stage : {&stageL1, &stageR1, &stageL2, &stageR2})
    stage->SetBandBypass(band, on);
}

void EqEngine::SetHighPass(double hz) {
  SetBandFrequency(EqBand::HighPass, hz);
}

void EqEngine::SetSoftTran(double amount) {
  if (std::isnan(amount)) return;
  softTran.store(std::clamp(amount, 0.0, 1.0));
}

void EqEngine::SetOutput(double db) {
  if (!std::isfinite(db)) return;
  outputGain.store(std::exp(db * kLn10Over20));
}

void EqEngine::SetPhase(bool inverted) {
  phaseInverted.store(inverted);
}

void EqEngine::SetBypass(bool on) {
  bypassed.store(on);
}

void EqEngine::SnapToTargets() {
  jumpPending.store(true);
}

void EqEngine::SetSampleRate(double hostRate) {
  Post(sampleRateRequest, hostRate);
}

// Why every request is applied: the atomics below are sequentially consistent. A setter stores
// its request's pending mark and then tries to take `applying`; the applying setter clears
// `applying` and then looks for pending marks. In the single order of those four operations,
// either the setter's attempt comes after the clear (the setter takes `applying` and applies its
// own request) or its mark comes before the look (the applying setter sees it and goes round
// again), so no request is left waiting. Taking `applying` after another setter cleared it also
// makes that setter's plain writes to the filters visible to the next one. Of two setters writing
// the same request at once, the later store wins, as it would had they come one after the other.
void EqEngine::Post(Request& request, double value) {
  request.value.store(value);
  request.pending.store(true);
  ApplyPendingRequests();
}

void EqEngine::ApplyPendingRequests() {
  while (!applying.exchange(true)) {
    ApplyRequests();
    applying.store(false);
    if (!AnyRequestPending()) return;
  }
}

// The sample rate goes first, so a frequency requested beside it is clamped to the new rate's
// range rather than the old one's. A new rate makes every setting apply at once: the ramps are
// counted in samples of the old one.
void EqEngine::ApplyRequests() {
  const bool rateChanged = sampleRateRequest.pending.exchange(false);
  if (rateChanged) ApplySampleRate(sampleRateRequest.value.load());
  for (int i = 0; i < kFilterSettings; ++i) {
    Request& request = filterRequests[static_cast<std::size_t>(i)];
    if (request.pending.exchange(false)) ApplyFilterSetting(i, request.value.load());
  }
  if (rateChanged) jumpPending.store(true);
}

bool EqEngine::AnyRequestPending() const {
  if (sampleRateRequest.pending.load()) return true;
  for (const Request& request : filterRequests)
    if (request.pending.load()) return true;
  return false;
}

void EqEngine::ApplyFilterSetting(int setting, double value) {
  static constexpr EqBand kBand[] = {EqBand::LowShelf, EqBand::LowShelf,  EqBand::Mid,
                                     EqBand::Mid,      EqBand::HighShelf, EqBand::HighShelf,
                                     EqBand::HighPass};
  const bool gain = setting == kLowShelfGain || setting == kMidGain || setting == kHighShelfGain;
  for (EqStage* stage : {&stageL1, &stageR1, &stageL2, &stageR2}) {
    if (gain)
      stage->SetBandGain(kBand[setting], value);
    else
      stage->SetBandFrequency(kBand[setting], value);
  }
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

bool EqEngine::KernelSupported(Kernel kernel) {
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  switch (kernel) {
  case Kernel::Avx2:
    return avx2;
  case Kernel::Avx512:
    return avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
  default:
    return true;
  }
}

void EqEngine::SelectKernel(Kernel kernel) {
  if (kernel == Kernel::Automatic || !KernelSupported(kernel)) {
    kernel = KernelSupported(Kernel::Avx512) ? Kernel::Avx512
             : KernelSupported(Kernel::Avx2) ? Kernel::Avx2
                                             : Kernel::Baseline;
  }
  kernelInUse.store(kernel, std::memory_order_relaxed);
}

bool EqEngine::Settled() const {
  return !GainsMoving() && bandSmoothing.Settled();
}

bool EqEngine::GainsMoving() const {
  return driveRamp.Moving() || mixRamp.Moving() || outputRamp.Moving() || softTranRamp.Moving() ||
         polarityRamp.Moving();
}

// The gains' targets as the setters left them, read once per block.
void EqEngine::BeginBlock() {
  const double drive = driveGain.load(std::memory_order_relaxed);
  const double share = mix.load(std::memory_order_relaxed);
  const double output = outputGain.load(std::memory_order_relaxed);
  const double amount = softTran.load(std::memory_order_relaxed);
  const double polarity = phaseInverted.load(std::memory_order_relaxed) ? -1.0 : 1.0;
  if (jumpPending.exchange(false)) {
    driveRamp.Jump(drive);
    mixRamp.Jump(share);
    outputRamp.Jump(output);
    softTranRamp.Jump(amount);
    polarityRamp.Jump(polarity);
    bandSmoothing.RequestJump();
    return;
  }
  const double hostRate = oversampledRate.load(std::memory_order_relaxed) / kOversampling;
  const int length = FramesFor(kSmoothingSeconds, hostRate);
  driveRamp.Follow(drive, length);
  mixRamp.Follow(share, length);
  outputRamp.Follow(output, length);
  softTranRamp.Follow(amount, length);
  polarityRamp.Follow(polarity, FramesFor(kSwitchFadeSeconds, hostRate));
}

void EqEngine::ProcessMono(const double* const* inputs, double* const* outputs, int count) {
  if (count <= 0 || !inputs || !outputs || !inputs[0] || !outputs[0]) return;
  const ScopedFlushSubnormals flush;
  BeginBlock();
  for (int start = 0; start < count; start += kMaxBlockFrames) {
    const int slice = std::min(kMaxBlockFrames, count - start);
    ProcessMonoSlice(inputs[0] + start, outputs[0] + start, slice);
  }
}

void EqEngine::ProcessStereo(const double* const* inputs, double* const* outputs, int count) {
  if (count <= 0 || !inputs || !outputs || !inputs[0] || !inputs[1] || !outputs[0] || !outputs[1])
    return;
  const ScopedFlushSubnormals flush;
  BeginBlock();
  for (int start = 0; start < count; start += kMaxBlockFrames) {
    const int slice = std::min(kMaxBlockFrames, count - start);
    const double* in[2] = {inputs[0] + start, inputs[1] + start};
    double* out[2] = {outputs[0] + start, outputs[1] + start};
    ProcessStereoSlice(in, out, slice);
  }
}

void EqEngine::ProcessMonoSlice(const double* input, double* output, int n) {
  EngineKernelJob job{};
  job.input[0] = input;
  job.output[0] = output;
  job.oversampler[0] = &oversamplerL;
  job.firstStage[0] = &stageL1;
  job.secondStage[0] = &stageL2;
  job.dcBlocker[0] = &dcBlockerL;
  Run(job, n);
}

void EqEngine::ProcessStereoSlice(const double* const* inputs, double* const* outputs, int n) {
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
  Run(job, n);
}

// Each frame's gains, one frame of every ramp further along.
void EqEngine::FillMovingGains(int frames) {
  double* drive = movingValues.Data();
  double* share = drive + kKernelChunkFrames;
  double* output = share + kKernelChunkFrames;
  double* amount = output + kKernelChunkFrames;
  for (int i = 0; i < frames; ++i) {
    for (LinearRamp* ramp : {&driveRamp, &mixRamp, &outputRamp, &softTranRamp, &polarityRamp})
      ramp->Advance(1);
    drive[i] = polarityRamp.Value() * driveRamp.Value();
    share[i] = mixRamp.Value();
    output[i] = outputRamp.Value();
    amount[i] = softTranRamp.Value();
  }
}

// While the gains stand still the whole slice is one job with their values; while they move,
// jobs of one kernel chunk each carry every frame's values, until the ramps have ended.
void EqEngine::Run(EngineKernelJob& job, int n) {
  job.shaper = &transientShaper;
  job.bands = &bandSmoothing;
  job.work = work.Data();
  job.buffer = kernelBuffer.Data();
  for (int done = 0; done < n;) {
    const bool moving = GainsMoving();
    const int frames = moving ? std::min(kKernelChunkFrames, n - done) : n - done;
    EngineKernelJob part = job;
    for (int c = 0; c < 2; ++c) {
      if (job.input[c]) part.input[c] = job.input[c] + done;
      if (job.output[c]) part.output[c] = job.output[c] + done;
    }
    part.frames = frames;
    part.transient = softTranRamp.Moving() || softTranRamp.Value() > 0.0;
    MovingGains gains{};
    if (moving) {
      FillMovingGains(frames);
      gains = {movingValues.Data(), movingValues.Data() + kKernelChunkFrames,
               movingValues.Data() + 2 * kKernelChunkFrames,
               movingValues.Data() + 3 * kKernelChunkFrames};
      part.moving = &gains;
    } else {
      part.driveGain = polarityRamp.Value() * driveRamp.Value();
      part.mix = mixRamp.Value();
      part.outputGain = outputRamp.Value();
      part.softTran = softTranRamp.Value();
    }
    RunKernel(part);
    done += frames;
  }
}

void EqEngine::RunKernel(EngineKernelJob& job) {
  switch (kernelInUse.load(std::memory_order_relaxed)) {
  case Kernel::Avx512:
    RunEngineKernelAvx512(job);
    break;
  case Kernel::Avx2:
    RunEngineKernelAvx2(job);
    break;
  default:
    RunEngineKernelBaseline(job);
  }
}
