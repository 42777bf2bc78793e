#pragma once

#include "equaliser/engine/AlignedBuffer.h"
#include "equaliser/engine/DcBlocker.h"
#include "equaliser/engine/EqStage.h"
#include "equaliser/engine/Oversampler.h"
#include "equaliser/engine/TransientShaper.h"

#include <array>
#include <atomic>

struct EngineKernelJob;

// The equaliser's signal path: drive and polarity at the host rate, four-times
// oversampling, two band-filter stages per channel, the parallel saturation
// branch, the transient stage, downsampling and the output gain.
//
// Parameter setters may run on any thread, the audio thread among them, and
// none of them ever waits, locks or allocates. Only one thread at a time
// computes coefficients (a filter's coefficients are computed from its
// frequency and gain together): a setter that finds another at work leaves its
// request to it and returns at once, and the request is applied before that
// other setter returns. The engine's gains and switches are atomic and read
// once per block, so a change made during a block is heard from the next
// block; band-filter coefficients are reread every 16 samples of the high rate
// (83 us at a host rate of 48 kHz).
class EqEngine {
public:
  // Frames per channel that one pass through the chain handles; longer blocks
  // are processed in slices of this size.
  static constexpr int kMaxBlockFrames = 16384;
  static constexpr int kOversampling = 4;

  // [any thread] Whether every filter of the chain is stable at this host rate (in Hz) for every
  // parameter value: the chain is stable above 15 pi / 4 = 11.78 Hz, and the plug-in runs the
  // engine at the host rate truncated to whole hertz, so a rate counts from 12 Hz (11.99 Hz
  // would run at 11). Below it the output grows without bound; the plug-in passes its input
  // through instead.
  //
  // At the oversampled rate F = 4 x hostRate: the DC blocker's R = 1 - 2 pi 15 / F is above -1
  // only for F > 15 pi. The band filters take frequencies up to F / 2 - 1, so omega < pi; every
  // one of them keeps its poles inside the unit circle for 0 < omega < pi whatever the gain
  // (shelves: K > 0 gives |a1| < 1; peak and high-pass: |2 beta| < 1 and |2 gamma| <
  // 1 + 2 beta), which needs F / 2 - 1 > 0, that is F > 2. The DC blocker decides.
  static bool SupportsSampleRate(double hostRate);

  // [main thread] The sample rate is the host rate in Hz.
  explicit EqEngine(double sampleRate);
  EqEngine(const EqEngine&) = delete;
  EqEngine& operator=(const EqEngine&) = delete;

  // [any thread] Index and value as in the plug-in's parameter table (value in
  // the parameter's own units, normalized in 0..1); hostRate is the host rate
  // in Hz. Unknown indices change nothing but the oversampled rate. Applied
  // on return unless another setter is applying requests at that moment; then
  // that setter applies it before it returns. Of requests for one parameter,
  // the last one wins.
  void SetParameter(int index, double value, double normalized, double hostRate);
  // [any thread] Recomputes coefficients only; signal states are kept. Applied
  // as SetParameter's requests are.
  void SetSampleRate(double hostRate);
  // [any thread] The whole-effect "Bypass" switch; the engine itself does not
  // act on it, the plug-in passes the audio through instead.
  bool IsBypassed() const { return bypassed.load(std::memory_order_relaxed); }

  // [audio thread] In place is allowed (an output may be its input). Channel 0
  // of inputs to channel 0 of outputs; count <= 0 does nothing. Both paths run
  // with subnormal numbers flushed to zero and restore the caller's
  // floating-point mode before they return.
  void ProcessMono(const double* const* inputs, double* const* outputs, int count);
  // [audio thread] Channels 0 and 1 to channels 0 and 1.
  void ProcessStereo(const double* const* inputs, double* const* outputs, int count);

  // Read access to the signal objects (tests, diagnostics). Channel 0 is left,
  // 1 is right; position 0 is a channel's first stage, 1 its second.
  const EqStage& Stage(int channel, int position) const;
  const Oversampler& ChannelOversampler(int channel) const;
  const DcBlocker& ChannelDcBlocker(int channel) const;
  const TransientShaper& Shaper() const { return transientShaper; }
  double OversampledRate() const { return oversampledRate.load(std::memory_order_relaxed); }

  // Chooses the instruction set of the processing kernels. Automatic picks
  // AVX2 with FMA when the processor has them; Baseline forces the plain
  // x86-64 path (tests compare both). [any thread] Takes effect at the next block.
  enum class Kernel { Automatic, Baseline };
  void SelectKernel(Kernel kernel);

private:
  struct BlockSettings;
  BlockSettings ReadSettings() const;
  void ProcessMonoSlice(const double* input, double* output, int count,
                        const BlockSettings& settings);
  void ProcessStereoSlice(const double* const* inputs, double* const* outputs, int count,
                          const BlockSettings& settings);
  void Run(EngineKernelJob& job, int count, const BlockSettings& settings);

  // The last request a setter made for one parameter (or for the sample rate), waiting to be
  // applied. The version is odd while a setter writes the values.
  struct Request {
    std::atomic<unsigned> version{0};
    std::atomic<double> value{0.0};
    std::atomic<double> normalized{0.0};
    std::atomic<double> hostRate{0.0};
    std::atomic<bool> pending{false};
  };
  struct RequestValues {
    double value, normalized, hostRate;
  };
  static constexpr int kParameterRequests = 16;
  static void Post(Request& request, const RequestValues& values);
  static bool Take(Request& request, RequestValues& values);
  void ApplyPendingRequests();
  void ApplyRequests();
  bool AnyRequestPending() const;
  void ApplyParameter(int index, const RequestValues& values);
  void ApplySampleRate(double hostRate);

  Oversampler oversamplerL, oversamplerR;
  DcBlocker dcBlockerL, dcBlockerR;
  TransientShaper transientShaper;
  EqStage stageL1, stageR1, stageL2, stageR2;
  // The host-rate input after drive and polarity, both channels interleaved.
  AlignedBuffer work;

  // One per parameter index, then one for every unknown index (which only carries a rate).
  std::array<Request, kParameterRequests + 1> parameterRequests;
  Request sampleRateRequest;
  // Held by the one setter that applies requests; setters that find it held never wait for it.
  std::atomic<bool> applying{false};
  std::atomic<bool> phaseInverted{false};
  std::atomic<bool> bypassed{false};
  std::atomic<double> driveGain{0.0};
  std::atomic<double> mix{0.5};
  std::atomic<double> outputGain{0.5};
  std::atomic<double> softTran{0.0};
  std::atomic<double> oversampledRate;
  std::atomic<bool> useAvx2{false};

  static constexpr double kFastShape = 0.25;
  static constexpr double kSlowShape = 0.75;
};
