#include "equaliser/engine/BandFilters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double kMaxGainDb = 20.0;
constexpr double kLn10Over20 = 0.11512925464970228;
} // namespace

ShelfCoefficients Crossfaded(const ShelfCoefficients& c, double wet) {
  return {c.feedback, c.input, wet * c.dry + (1.0 - wet), wet * c.wet};
}

SecondOrderCoefficients Crossfaded(const SecondOrderCoefficients& c, double wet) {
  SecondOrderCoefficients faded = c;
  faded.d = wet * c.d + (1.0 - wet);
  faded.c1 = wet * c.c1;
  faded.cu = wet * c.cu;
  return faded;
}

BandFilter::BandFilter(double rate, double lowestFrequency) : minFrequency(lowestFrequency) {
  SetRateFields(rate);
}

double BandFilter::OmegaFor(double hz, double rate) {
  return 2.0 * std::numbers::pi * hz / rate;
}

double BandFilter::LinearGainFor(double db) {
  return std::exp(db * kLn10Over20);
}

void BandFilter::SetRateFields(double rate) {
  sampleRate = rate;
  maxFrequency = MaxFrequencyFor(rate);
  if (frequency > maxFrequency) frequency = maxFrequency;
  omega = OmegaFor(frequency, sampleRate);
}

void BandFilter::BeginWrite() {
  // Acquire: none of the stores that follow can be seen before the version turns odd.
  version.fetch_add(1, std::memory_order_acq_rel);
}

void BandFilter::EndWrite() {
  version.store(version.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void BandFilter::SetFrequency(double hz) {
  if (std::isnan(hz)) return;
  frequency = hz > maxFrequency ? maxFrequency : std::max(minFrequency, hz);
  omega = OmegaFor(frequency, sampleRate);
  BeginWrite();
  ComputeCoefficients();
  EndWrite();
}

void BandFilter::SetGainDb(double db) {
  if (std::isnan(db)) return;
  const double clamped = std::clamp(db, -kMaxGainDb, kMaxGainDb);
  BeginWrite();
  gainDb.store(clamped);
  ComputeCoefficients();
  EndWrite();
}

void BandFilter::SetSampleRate(double rate) {
  SetRateFields(rate);
  BeginWrite();
  ComputeCoefficients();
  EndWrite();
}

void FirstOrderShelfFilter::Process(double* buffer, int count) {
  for (int i = 0; i < count; ++i)
    buffer[i] = ShelfTick(buffer[i], Load().coefficients, state);
}

// s' = s + 2v = (1 - 2G) s + 2G x; lp = v + s = G x + (1 - G) s.
LowShelfFilter::LowShelfFilter(double rate) : FirstOrderShelfFilter(rate, 0.1) {
  ComputeCoefficients();
  Load(); // the reader's first whole set
}

ShelfCoefficients LowShelfFilter::Design(const BandSetting& s) {
  return Design(OmegaFor(s.frequency, s.rate), LinearGainFor(s.gainDb));
}

ShelfCoefficients LowShelfFilter::Design(double w, double a) {
  const double g = std::tan(w / 2.0) * 4.0 / (a + 1.0);
  const double big = g / (1.0 + g);
  const double m = a - 1.0;
  // out = x + m lp
  return {1.0 - 2.0 * big, 2.0 * big, 1.0 + m * big, m * (1.0 - big)};
}

void LowShelfFilter::ComputeCoefficients() {
  Store(Design(CurrentSetting()));
}

HighShelfFilter::HighShelfFilter(double rate) : FirstOrderShelfFilter(rate, 0.1) {
  ComputeCoefficients();
  Load(); // the reader's first whole set
}

ShelfCoefficients HighShelfFilter::Design(const BandSetting& s) {
  return Design(OmegaFor(s.frequency, s.rate), LinearGainFor(s.gainDb));
}

ShelfCoefficients HighShelfFilter::Design(double w, double a) {
  const double g = std::tan(w / 2.0) * (a + 1.0) * 0.25;
  const double big = g / (1.0 + g);
  const double m = a - 1.0;
  // out = x + m (x - lp), x - lp = (1 - G) (x - s)
  const double share = m * (1.0 - big);
  return {1.0 - 2.0 * big, 2.0 * big, 1.0 + share, -share};
}

void HighShelfFilter::ComputeCoefficients() {
  Store(Design(CurrentSetting()));
}

// The trapezoidal state-variable filter: u = x - s2, v1 = a1 s1 + a2 u, v2 = s2 + a2 s1 + a3 u,
// s1' = 2 v1 - s1, s2' = 2 v2 - s2, with a1 = 1 / (1 + g (g + k)), a2 = g a1, a3 = g a2.
SecondOrderFilter::Svf SecondOrderFilter::StateVariable(double g, double k) {
  const double a1 = 1.0 / (1.0 + g * (g + k));
  const double a2 = g * a1;
  const double a3 = g * a2;
  Svf svf{};
  svf.a1 = a1;
  svf.a2 = a2;
  svf.update.p = 2.0 * a1 - 1.0;
  svf.update.q = 2.0 * a2;
  svf.update.r = 2.0 * a3;
  return svf;
}

PeakFilter::PeakFilter(double rate) : SecondOrderFilter(rate, 0.1) {
  ComputeCoefficients();
  Load(); // the reader's first whole set
}

SecondOrderCoefficients PeakFilter::Design(const BandSetting& s) {
  return Design(OmegaFor(s.frequency, s.rate), LinearGainFor(s.gainDb));
}

// The direct form's band-pass 2h (1 - z^-2) / (1 - 2 gamma z^-1 + 2 beta z^-2) is the
// state-variable filter's k v1 with g = tan(w / 2) and k = 2 K / sin(w), where
// sin(w) = 2 g / (1 + g^2) saves a sine.
SecondOrderCoefficients PeakFilter::Design(double w, double a) {
  const double bigK = std::tan(w / (2.0 * kQuality)) * 4.0 / (a + 1.0);
  const double g = std::tan(w / 2.0);
  const double k = bigK * (1.0 + g * g) / g;
  const Svf svf = StateVariable(g, k);
  const double m = (a - 1.0) * k;
  SecondOrderCoefficients c = svf.update;
  // out = x + m v1
  c.d = 1.0;
  c.c1 = m * svf.a1;
  c.cu = m * svf.a2;
  return c;
}

void PeakFilter::ComputeCoefficients() {
  Store(Design(CurrentSetting()));
}

HighPassFilter::HighPassFilter(double rate) : SecondOrderFilter(rate, 5.0) {
  ComputeCoefficients();
  Load(); // the reader's first whole set
}

// The direct form's s = sin(w) d / 2 gives the same denominator as g = tan(w / 2), k = d.
SecondOrderCoefficients HighPassFilter::Design(const BandSetting& s) {
  return Design(OmegaFor(s.frequency, s.rate), 1.0);
}

SecondOrderCoefficients HighPassFilter::Design(double w, double) {
  const double g = std::tan(w / 2.0);
  const Svf svf = StateVariable(g, kDamping);
  SecondOrderCoefficients c = svf.update;
  // out = x - k v1 - v2 = a1 (u - (g + k) s1)
  c.d = 0.0;
  c.c1 = -svf.a1 * (g + kDamping);
  c.cu = svf.a1;
  return c;
}

void HighPassFilter::ComputeCoefficients() {
  Store(Design(CurrentSetting()));
}
