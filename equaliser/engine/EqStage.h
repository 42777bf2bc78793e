#pragma once

#include "equaliser/engine/BandFilters.h"

#include <array>
#include <atomic>

// One filter of each band, run in the order low shelf, peak, high shelf,
// high-pass. The engine runs two stages in series per channel and gives each
// half of every gain, so the pair applies the full gain.
class EqStage {
public:
  // Bypass flags as read once per buffer.
  struct Bypass {
    bool lowShelf, peak, highShelf, highPass;
  };

  explicit EqStage(double sampleRate);

  // Index and value as in the plug-in's parameter table (KorvelParameters.h):
  // kLowShelfFreq to kHighPassFreq set frequencies and gains, kLowShelfBypass to
  // kHighPassBypass the bypass flags; others are ignored. Calls never overlap: the engine lets
  // one setter at a time apply the requests.
  // [any thread]
  void SetParameter(int index, double value);
  // Signal states are kept.
  // [any thread]
  void SetSampleRate(double rate);
  // In place; each filter runs over the whole buffer before the
  // next starts. A bypassed filter is skipped and its state stands still.
  // [audio thread]
  void Process(double* buffer, int count);

  // [audio thread]
  Bypass LoadBypass() const;
  double SampleRate() const { return sampleRate; }

  LowShelfFilter& LowShelf() { return lowShelf; }
  PeakFilter& Peak() { return peak; }
  HighShelfFilter& HighShelf() { return highShelf; }
  HighPassFilter& HighPass() { return highPass; }
  const LowShelfFilter& LowShelf() const { return lowShelf; }
  const PeakFilter& Peak() const { return peak; }
  const HighShelfFilter& HighShelf() const { return highShelf; }
  const HighPassFilter& HighPass() const { return highPass; }

  // Every signal state of the four filters, for comparisons.
  std::array<double, 12> SignalState() const;

private:
  LowShelfFilter lowShelf;
  PeakFilter peak;
  HighShelfFilter highShelf;
  HighPassFilter highPass;
  double sampleRate;
  std::atomic<bool> lowShelfBypassed{false};
  std::atomic<bool> peakBypassed{false};
  std::atomic<bool> highShelfBypassed{false};
  std::atomic<bool> highPassBypassed{false};
};
