#pragma once

#include "equaliser/engine/AlignedBuffer.h"
#include "equaliser/engine/BandSmoothing.h"
#include "equaliser/engine/DcBlocker.h"
#include "equaliser/engine/EqBand.h"
#include "equaliser/engine/EqStage.h"
#include "equaliser/engine/LinearRamp.h"
#include "equaliser/engine/Oversampler.h"
#include "equaliser/engine/TransientShaper.h"

#include <array>
#include <atomic>

struct EngineKernelJob;
struct MovingGains;

// The equaliser's signal path: drive and polarity at the host rate, four-times
// oversampling, two band-filter stages per channel, the parallel saturation
// branch, the transient stage, downsampling and the output gain.
//
// Every continuous setting glides to a new value over kSmoothingSeconds, the
// same time at every rate and block size: Drive (its gain and the saturation
// branch's share, linear in amplitude), Output and Soft Tran (linear), the
// band gains (in dB) and frequencies (in the log domain, so a glide from
// 1000 to 5 Hz spends as long on each octave). The band filters follow at the
// high rate every 4 samples, the gains at every host frame. The switches
// (Phase, each band's bypass) crossfade over kSwitchFadeSeconds with equal
// gains. A ramp lands exactly on its target, and from then on the engine runs
// the plain static setting again, bit for bit as if it had never moved. There
// is no ramp at all for values set before the first block, after a change of
// sample rate or before SnapToTargets: they apply at once.
//
// Setters may run on any thread, the audio thread among them, and none of
// them ever waits, locks or allocates. Only one thread at a time computes
// filter coefficients (a filter's coefficients are computed from its frequency
// and gain together): a setter that finds another at work leaves its request
// to it and returns at once, and the request is applied before that other
// setter returns. Gains and switches are read once per block; filter targets
// and band switches are looked at every 16 samples of the high rate while they
// stand still (83 us at a host rate of 48 kHz), every 4 while a ramp is under
// way and at every sample while a band crossfades.
class EqEngine {
public:
  // Frames per channel that one pass through the chain handles; longer blocks
  // are processed in slices of this size.
  static constexpr int kMaxBlockFrames = 16384;
  static constexpr int kOversampling = 4;
  static constexpr double kSmoothingSeconds = BandSmoothing::kSmoothingSeconds;
  static constexpr double kSwitchFadeSeconds = BandSmoothing::kFadeSeconds;
  // Drive's range; the saturation branch's share grows from 0 at the bottom to kFullDriveMix
  // at the top, in proportion to the dB.
  static constexpr double kMinDriveDb = -12.0;
  static constexpr double kMaxDriveDb = 12.0;
  static constexpr double kFullDriveMix = 0.075;

  // Whether every filter of the chain is stable at this host rate (in Hz) for every
  // parameter value: the chain is stable above 15 pi / 4 = 11.78 Hz, and the plug-in runs the
  // engine at the host rate truncated to whole hertz, so a rate counts from 12 Hz (11.99 Hz
  // would run at 11). Below it the output grows without bound; the plug-in passes its input
  // through instead.
  //
  // At the oversampled rate F = 4 x hostRate: the DC blocker's R = 1 - 2 pi 15 / F is above -1
  // only for F > 15 pi. The band filters take frequencies up to F / 2 - 1, so omega < pi, where
  // every one of them has g = tan(omega / 2) > 0 and a positive damping, which keeps a
  // state-variable filter's poles inside the unit circle; that needs F / 2 - 1 > 0, that is
  // F > 2. The DC blocker decides.
  // [any thread]
  static bool SupportsSampleRate(double hostRate);

  // The sample rate is the host rate in Hz.
  // [setup thread]
  explicit EqEngine(double sampleRate);
  EqEngine(const EqEngine&) = delete;
  EqEngine& operator=(const EqEngine&) = delete;

  // The settings, in their signal-processing units. Values that are not a number change nothing.
  // Drive in dB, clamped to [kMinDriveDb, kMaxDriveDb]: the input gain and the saturation
  // branch's share.
  // [any thread]
  void SetDrive(double db);
  // The low shelf's corner, the Mid band's centre or the high shelf's corner in Hz (for the
  // high-pass, as SetHighPass); clamped by the filters to [0.1 Hz, F / 2 - 1 Hz].
  // [any thread]
  void SetBandFrequency(EqBand band, double hz);
  // The gain in dB that each of the two stages in series applies (the band as a whole applies
  // twice it), clamped to [-20, 20]; the high-pass has none.
  // [any thread]
  void SetBandGain(EqBand band, double stageDb);
  // [any thread]
  void SetBandBypass(EqBand band, bool bypassed);
  // The high-pass corner in Hz, clamped to [5 Hz, F / 2 - 1 Hz].
  // [any thread]
  void SetHighPass(double hz);
  // The transient stage's amount, clamped to [0, 1].
  // [any thread]
  void SetSoftTran(double amount);
  // The output gain in dB; infinities change nothing either.
  // [any thread]
  void SetOutput(double db);
  // Inverts the polarity of both channels.
  // [any thread]
  void SetPhase(bool inverted);
  // Recomputes coefficients only; signal states are kept. Every setting then applies at once.
  // [any thread]
  void SetSampleRate(double hostRate);
  // Every setting made so far applies at once at the next block, with no ramp or fade (a reset,
  // a restored state: nothing moved that a listener would follow).
  // [any thread]
  void SnapToTargets();
  // The whole-effect "Bypass" switch; the engine itself does not act on it, the plug-in
  // passes the audio through instead.
  // [any thread]
  void SetBypass(bool bypassed);
  // [any thread]
  bool IsBypassed() const { return bypassed.load(std::memory_order_relaxed); }

  // In place is allowed (an output may be its input). Channel 0
  // of inputs to channel 0 of outputs; count <= 0 does nothing. Both paths run
  // with subnormal numbers flushed to zero and restore the caller's
  // floating-point mode before they return.
  // [audio thread]
  void ProcessMono(const double* const* inputs, double* const* outputs, int count);
  // Channels 0 and 1 to channels 0 and 1.
  // [audio thread]
  void ProcessStereo(const double* const* inputs, double* const* outputs, int count);
  // No ramp or fade under way after the last block.
  // [audio thread]
  bool Settled() const;

  // Read access to the signal objects (tests, diagnostics). Channel 0 is left,
  // 1 is right; position 0 is a channel's first stage, 1 its second.
  const EqStage& Stage(int channel, int position) const;
  const Oversampler& ChannelOversampler(int channel) const;
  const DcBlocker& ChannelDcBlocker(int channel) const;
  const TransientShaper& Shaper() const { return transientShaper; }
  double OversampledRate() const { return oversampledRate.load(std::memory_order_relaxed); }

  // Chooses the instruction set of the processing kernels. Automatic picks
  // the widest the processor has: AVX-512 (its 32 vector registers; the same
  // output as AVX2), then AVX2 with FMA, then the plain x86-64 path
  // (Baseline). A kernel the processor cannot run selects Automatic's. Takes
  // effect at the next block.
  enum class Kernel { Automatic, Baseline, Avx2, Avx512 };
  // [any thread]
  void SelectKernel(Kernel kernel);
  // Whether this processor runs the kernel (Automatic and Baseline always).
  // [any thread]
  static bool KernelSupported(Kernel kernel);

private:
  // The filter settings, applied through requests one setter at a time.
  enum FilterSetting : int {
    kLowShelfFrequency,
    kLowShelfGain,
    kMidFrequency,
    kMidGain,
    kHighShelfFrequency,
    kHighShelfGain,
    kHighPassFrequency,
    kFilterSettings
  };
  // The last value a setter asked for, waiting to be applied.
  struct Request {
    std::atomic<double> value{0.0};
    std::atomic<bool> pending{false};
  };
  void Post(Request& request, double value);
  void ApplyPendingRequests();
  void ApplyRequests();
  bool AnyRequestPending() const;
  void ApplyFilterSetting(int setting, double value);
  void ApplySampleRate(double hostRate);

  void BeginBlock();
  bool GainsMoving() const;
  void FillMovingGains(int frames);
  void Run(EngineKernelJob& job, int count);
  void RunKernel(EngineKernelJob& job);
  void ProcessMonoSlice(const double* input, double* output, int count);
  void ProcessStereoSlice(const double* const* inputs, double* const* outputs, int count);

  Oversampler oversamplerL, oversamplerR;
  DcBlocker dcBlockerL, dcBlockerR;
  TransientShaper transientShaper;
  EqStage stageL1, stageR1, stageL2, stageR2;
  // One kernel chunk of the host-rate input after drive and polarity, both channels interleaved.
  AlignedBuffer work;
  // The kernel's working buffers for one chunk.
  AlignedBuffer kernelBuffer;
  // The moving gains' per-frame values for one kernel chunk, four arrays side by side.
  AlignedBuffer movingValues;

  std::array<Request, kFilterSettings> filterRequests;
  Request sampleRateRequest;
  // Held by the one setter that applies requests; setters that find it held never wait for it.
  std::atomic<bool> applying{false};
  std::atomic<bool> jumpPending{true};
  std::atomic<bool> phaseInverted{false};
  std::atomic<bool> bypassed{false};
  std::atomic<double> driveGain{0.0};
  std::atomic<double> mix{0.5};
  std::atomic<double> outputGain{0.5};
  std::atomic<double> softTran{0.0};
  std::atomic<double> oversampledRate;
  std::atomic<Kernel> kernelInUse{Kernel::Baseline};

  // The audio thread's: the gains as they run, the polarity as a factor from 1 to -1, and the
  // band filters' ramps.
  LinearRamp driveRamp, mixRamp, outputRamp, softTranRamp, polarityRamp;
  BandSmoothing bandSmoothing;

  static constexpr double kFastShape = 0.25;
  static constexpr double kSlowShape = 0.75;
};
