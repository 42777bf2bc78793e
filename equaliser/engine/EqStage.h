#pragma once

#include "equaliser/engine/BandFilters.h"
#include "equaliser/engine/EqBand.h"

#include <array>
#include <atomic>

// One filter of each band, run in the order low shelf, peak, high shelf,
// high-pass. The engine runs two stages in series per channel and gives each
// the same settings.
class EqStage {
public:
  // Bypass flags as read once per buffer.
  struct Bypass {
    bool lowShelf, peak, highShelf, highPass;
  };

  explicit EqStage(double sampleRate);

  // Frequency in Hz, gain in dB, both clamped by the filter. The high-pass has no gain.
  // Calls never overlap: the engine lets one setter at a time apply the requests.
  // [any thread]
  void SetBandFrequency(EqBand band, double hz);
  // [any thread]
  void SetBandGain(EqBand band, double db);
  // [any thread]
  void SetBandBypass(EqBand band, bool bypassed);
  // Signal states are kept.
  // [any thread]
  void SetSampleRate(double rate);
  // In place; each filter runs over the whole buffer before the
  // next starts. A bypassed filter is skipped and its state stands still.
  // [audio thread]
  void Process(double* buffer, int count);

  // Inline: the kernel's band loop looks every 16 samples, and a call there would make it save
  // and reload the filters' states and coefficients, all held in vector registers.
  // [audio thread]
  Bypass LoadBypass() const {
    return {bypassed[0].load(std::memory_order_relaxed), bypassed[1].load(std::memory_order_relaxed),
            bypassed[2].load(std::memory_order_relaxed),
            bypassed[3].load(std::memory_order_relaxed)};
  }
  double SampleRate() const { return sampleRate; }

  LowShelfFilter& LowShelf() { return lowShelf; }
  PeakFilter& Peak() { return peak; }
  HighShelfFilter& HighShelf() { return highShelf; }
  HighPassFilter& HighPass() { return highPass; }
  const LowShelfFilter& LowShelf() const { return lowShelf; }
  const PeakFilter& Peak() const { return peak; }
  const HighShelfFilter& HighShelf() const { return highShelf; }
  const HighPassFilter& HighPass() const { return highPass; }

  // Every signal state of the four filters (all of them recursive), for comparisons: low shelf
  // s, peak s1 and s2, high shelf s, high-pass s1 and s2.
  std::array<double, 6> SignalState() const;

private:
  BandFilter& Filter(EqBand band);

  LowShelfFilter lowShelf;
  PeakFilter peak;
  HighShelfFilter highShelf;
  HighPassFilter highPass;
  double sampleRate;
  std::array<std::atomic<bool>, kEqBandCount> bypassed{};
};
