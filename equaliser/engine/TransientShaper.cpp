/*
 * Shapes transients in place by following the level with three one-pole envelopes and scaling each
 * sample by a gain from their ratios. Configure stores atomics, which each process call copies
 * once before its loop. Mono and stereo processing advance the same envelopes, so consecutive
 * blocks continue from one another.
 */
#include "equaliser/engine/TransientShaper.h"

#include <algorithm>
#include <cmath>

TransientShaper::TransientShaper(double fastShape, double slowShape, double rate) {
  Configure(fastShape, slowShape, rate);
}

void TransientShaper::Configure(double fastShape, double slowShape, double rate) {
  // A shape of 0.5 gives exponent 0, which switches that ratio off; 0.25 gives -0.5.
  fastExponent.store(2.0 * fastShape - 1.0);
  slowExponent.store(4.0 * slowShape - 2.0);
  mediumCoef.store(std::exp(-30.0 / rate));
  fastCoef.store(std::exp(-1250.0 / rate));
  slowCoef.store(std::exp(-3.0 / rate));
}

TransientShaper::Settings TransientShaper::LoadSettings() const {
  return {fastExponent.load(std::memory_order_relaxed),
          slowExponent.load(std::memory_order_relaxed), mediumCoef.load(std::memory_order_relaxed),
          fastCoef.load(std::memory_order_relaxed), slowCoef.load(std::memory_order_relaxed)};
}

void TransientShaper::Detect(double d, const Settings& s, Envelopes& e) {
  e.medium = (1.0 - s.mediumCoef) * d + s.mediumCoef * e.medium;
  const double m = std::sqrt(e.medium);
  e.fast = (1.0 - s.fastCoef) * d + s.fastCoef * e.fast;
  const double f = std::sqrt(e.fast);
  e.slow = (1.0 - s.slowCoef) * d + s.slowCoef * e.slow;
  const double sl = std::sqrt(e.slow);
  // Avoids dividing by zero in silence; the previous gain stays.
  if (m > 0.0) {
    // Ratios below 1 count as 1. With exponent -0.5, f / m = 4 halves the gain.
    e.gain = std::pow(std::max(1.0, sl / m), s.slowExponent) *
             std::pow(std::max(1.0, f / m), s.fastExponent);
  }
}

void TransientShaper::ProcessMono(double* buffer, int count, double amount) {
  const Settings s = LoadSettings();
  for (int i = 0; i < count; ++i) {
    const double x = buffer[i];
    Detect(std::fabs(x), s, state);
    buffer[i] = x + (x * state.gain - x) * amount;
  }
}

void TransientShaper::ProcessStereo(double* left, double* right, int count, double amount) {
  const Settings s = LoadSettings();
  for (int i = 0; i < count; ++i) {
    const double l = left[i];
    const double r = right[i];
    // The louder channel drives both, preserving the stereo balance.
    Detect(std::max(std::fabs(l), std::fabs(r)), s, state);
    left[i] = l + (l * state.gain - l) * amount;
    right[i] = r + (r * state.gain - r) * amount;
  }
}
