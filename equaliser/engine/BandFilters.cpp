/*
 * Turns frequency, gain and sample rate into recursive filter coefficients and runs the filters
 * over buffers in place. Frequency and rate setters first update the plain design fields, then,
 * like the gain setter, store new coefficients between BeginWrite and EndWrite, so Load can detect
 * an overlap. Process carries its state across calls, so consecutive buffers join without a break.
 */
#include "equaliser/engine/BandFilters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double kMaxGainDb = 20.0;
constexpr double kLn10Over20 = 0.11512925464970228;
} // namespace

// A base constructor cannot reach the derived ComputeCoefficients, so each derived constructor
// calls it; gainLinear starts at the 1 dB held in gainDb.
BandFilter::BandFilter(double rate, double lowestFrequency)
    : minFrequency(lowestFrequency), gainLinear(std::exp(1.0 * kLn10Over20)) {
  SetRateFields(rate);
}

void BandFilter::SetRateFields(double rate) {
  sampleRate = rate;
  maxFrequency = MaxFrequencyFor(rate);
  // Must precede omega: 30000 Hz at a 192000 Hz rate drops to 22049 Hz when the rate becomes
  // 44100.
  if (frequency > maxFrequency) frequency = maxFrequency;
  omega = 2.0 * std::numbers::pi * frequency / sampleRate;
}

void BandFilter::BeginWrite() {
  // Acquire: none of the stores that follow can be seen before the version turns odd.
  version.fetch_add(1, std::memory_order_acq_rel);
}

void BandFilter::EndWrite() {
  version.store(version.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void BandFilter::SetFrequency(double hz) {
  // The maximum is tested first, so it wins if a very low rate puts it below minFrequency; NaN
  // ends at minFrequency.
  frequency = hz > maxFrequency ? maxFrequency : std::max(minFrequency, hz);
  omega = 2.0 * std::numbers::pi * frequency / sampleRate;
  BeginWrite();
  ComputeCoefficients();
  EndWrite();
}

void BandFilter::SetGainDb(double db) {
  const double clamped = std::clamp(db, -kMaxGainDb, kMaxGainDb);
  BeginWrite();
  gainDb.store(clamped);
  gainLinear.store(std::exp(clamped * kLn10Over20));
  ComputeCoefficients();
  EndWrite();
}

void BandFilter::SetSampleRate(double rate) {
  SetRateFields(rate);
  BeginWrite();
  ComputeCoefficients();
  EndWrite();
}

LowShelfFilter::LowShelfFilter(double rate) : FirstOrderShelfFilter(rate, 0.1) {
  ComputeCoefficients();
  Load(); // the reader's first whole set
}

void LowShelfFilter::ComputeCoefficients() {
  const double k = std::tan(Omega() / 2.0) * 4.0 / (GainLinear() + 1.0);
  const double newA1 = (1.0 - k) / (1.0 + k);
  // Scales r to unity gain at DC, so the shelf's gain there is A: a1 = -1/3 gives b0 = 2/3, and 2
  // b0 / (1 - a1) = 1.
  StoreCoefficients(newA1, (1.0 - newA1) / 2.0);
}

void LowShelfFilter::Process(double* buffer, int count) {
  for (int i = 0; i < count; ++i)
    buffer[i] = Tick(buffer[i], Load(), state);
}

HighShelfFilter::HighShelfFilter(double rate) : FirstOrderShelfFilter(rate, 0.1) {
  ComputeCoefficients();
  Load(); // the reader's first whole set
}

void HighShelfFilter::ComputeCoefficients() {
  const double k = std::tan(Omega() / 2.0) * (GainLinear() + 1.0) * 0.25;
  const double newA1 = (1.0 - k) / (1.0 + k);
  // Unity gain for r at half the sample rate, where x - x1 doubles the input.
  StoreCoefficients(newA1, (1.0 + newA1) / 2.0);
}

void HighShelfFilter::Process(double* buffer, int count) {
  for (int i = 0; i < count; ++i)
    buffer[i] = Tick(buffer[i], Load(), state);
}

PeakFilter::PeakFilter(double rate) : BandFilter(rate, 0.1) {
  ComputeCoefficients();
  Load(); // the reader's first whole set
}

void PeakFilter::ComputeCoefficients() {
  const double w = Omega();
  const double k = std::tan(w / (2.0 * kQuality)) * 4.0 / (GainLinear() + 1.0);
  const double newBeta = 0.5 * (1.0 - k) / (1.0 + k);
  beta.store(newBeta);
  gamma.store((0.5 + newBeta) * std::cos(w));
  // Gives r unity gain at omega, so the peak's gain there is A.
  h.store((0.5 - newBeta) / 2.0);
}

void PeakFilter::Process(double* buffer, int count) {
  for (int i = 0; i < count; ++i)
    buffer[i] = Tick(buffer[i], Load(), state);
}

HighPassFilter::HighPassFilter(double rate) : BandFilter(rate, 5.0) {
  ComputeCoefficients();
  Load(); // the reader's first whole set
}

void HighPassFilter::ComputeCoefficients() {
  const double w = Omega();
  const double s = std::sin(w) * kDamping / 2.0;
  const double newBeta = 0.5 * (1.0 - s) / (1.0 + s);
  const double newGamma = (0.5 + newBeta) * std::cos(w);
  beta.store(newBeta);
  gamma.store(newGamma);
  // Unity gain at half the sample rate, where the second difference is 4x.
  a.store((0.5 + newBeta + newGamma) / 4.0);
}

void HighPassFilter::Process(double* buffer, int count) {
  for (int i = 0; i < count; ++i)
    buffer[i] = Tick(buffer[i], Load(), state);
}
