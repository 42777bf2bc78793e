/*
 * Routes parameter values to one stage's four filters and runs those filters in place on the audio
 * buffer. Frequencies and gains go straight to a filter, while bypass values become atomic flags
 * that the audio side reads. A rate change has to reach all four filters as well as the stage's
 * own copy.
 */
#include "equaliser/engine/EqStage.h"

#include "equaliser/engine/KorvelParameters.h"

EqStage::EqStage(double rate)
    : lowShelf(rate), peak(rate), highShelf(rate), highPass(rate), sampleRate(rate) {}

void EqStage::SetParameter(int index, double value) {
  switch (index) {
  case kLowShelfFreq:
    lowShelf.SetFrequency(value);
    break;
  case kLowShelfGain:
    // Decibels of stages in series add up, so a value of 6 gives 3 dB here and 6 dB from the pair.
    lowShelf.SetGainDb(value * 0.5);
    break;
  case kMidFreq:
    // The value is in kilohertz, so 2.5 becomes 2500 Hz; the low shelf and high-pass values are
    // already in hertz.
    peak.SetFrequency(value * 1000.0);
    break;
  case kMidGain:
    peak.SetGainDb(value * 0.5);
    break;
  case kHighShelfFreq:
    highShelf.SetFrequency(value * 1000.0);
    break;
  case kHighShelfGain:
    highShelf.SetGainDb(value * 0.5);
    break;
  case kHighPassFreq:
    highPass.SetFrequency(value);
    break;
  case kLowShelfBypass:
    lowShelfBypassed.store(value > 0.0);
    break;
  case kMidBypass:
    peakBypassed.store(value > 0.0);
    break;
  case kHighShelfBypass:
    highShelfBypassed.store(value > 0.0);
    break;
  case kHighPassBypass:
    highPassBypassed.store(value > 0.0);
    break;
  default:
    break;
  }
}

void EqStage::SetSampleRate(double rate) {
  sampleRate = rate;
  lowShelf.SetSampleRate(rate);
  peak.SetSampleRate(rate);
  highShelf.SetSampleRate(rate);
  highPass.SetSampleRate(rate);
}

EqStage::Bypass EqStage::LoadBypass() const {
  return {lowShelfBypassed.load(std::memory_order_relaxed),
          peakBypassed.load(std::memory_order_relaxed),
          highShelfBypassed.load(std::memory_order_relaxed),
          highPassBypassed.load(std::memory_order_relaxed)};
}

void EqStage::Process(double* buffer, int count) {
  // One snapshot per buffer: a flag flipped during the run waits for the next call.
  const Bypass bypass = LoadBypass();
  if (!bypass.lowShelf) lowShelf.Process(buffer, count);
  if (!bypass.peak) peak.Process(buffer, count);
  if (!bypass.highShelf) highShelf.Process(buffer, count);
  if (!bypass.highPass) highPass.Process(buffer, count);
}

std::array<double, 12> EqStage::SignalState() const {
  const auto& ls = lowShelf.State();
  const auto& pk = peak.State();
  const auto& hs = highShelf.State();
  const auto& hp = highPass.State();
  return {ls.x1, ls.y1, pk.x1, pk.x2, pk.y1, pk.y2, hs.x1, hs.y1, hp.x1, hp.x2, hp.y1, hp.y2};
}
