#pragma once

#include "equaliser/engine/EqBand.h"
#include "equaliser/engine/KorvelParameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// The plug-in's parameter ranges and defaults, so tests can hand the engine
// values the way the plug-in does.
struct ParameterRange {
  double min, max, defaultValue;
};

constexpr std::array<ParameterRange, kParameterCount> MakeParameterRanges() {
  std::array<ParameterRange, kParameterCount> r{};
  r[kDrive] = {-12, 12, 0};
  r[kLowShelfFreq] = {10, 300, 155};
  r[kLowShelfGain] = {-12, 12, 0};
  r[kMidFreq] = {0.3, 8, 4.1};
  r[kMidGain] = {-12, 12, 0};
  r[kHighShelfFreq] = {6, 16, 11};
  r[kHighShelfGain] = {-12, 12, 0};
  r[kHighPassFreq] = {5, 1000, 5};
  r[kPhase] = {0, 1, 0};
  r[kBypass] = {0, 1, 0};
  r[kLowShelfBypass] = {0, 1, 0};
  r[kMidBypass] = {0, 1, 0};
  r[kHighShelfBypass] = {0, 1, 0};
  r[kHighPassBypass] = {0, 1, 0};
  r[kOutput] = {-12, 12, 0};
  r[kSoftTran] = {0, 1, 0};
  return r;
}

inline constexpr std::array<ParameterRange, kParameterCount> kParameterRanges =
    MakeParameterRanges();

// A parameter's value handed to an engine (or the plain reference, which has the same setters)
// the way the plug-in maps it: kHz to Hz, half of each band gain per stage, switches on above 0.
template <typename Engine>
void Set(Engine& engine, int index, double value) {
  const bool on = value > 0.0;
  switch (index) {
  case kDrive:
    return engine.SetDrive(value);
  case kLowShelfFreq:
    return engine.SetBandFrequency(EqBand::LowShelf, value);
  case kLowShelfGain:
    return engine.SetBandGain(EqBand::LowShelf, value * 0.5);
  case kMidFreq:
    return engine.SetBandFrequency(EqBand::Mid, value * 1000.0);
  case kMidGain:
    return engine.SetBandGain(EqBand::Mid, value * 0.5);
  case kHighShelfFreq:
    return engine.SetBandFrequency(EqBand::HighShelf, value * 1000.0);
  case kHighShelfGain:
    return engine.SetBandGain(EqBand::HighShelf, value * 0.5);
  case kHighPassFreq:
    return engine.SetHighPass(value);
  case kPhase:
    return engine.SetPhase(on);
  case kBypass:
    return engine.SetBypass(on);
  case kLowShelfBypass:
  case kMidBypass:
  case kHighShelfBypass:
  case kHighPassBypass:
    return engine.SetBandBypass(static_cast<EqBand>(index - kLowShelfBypass), on);
  case kOutput:
    return engine.SetOutput(value);
  case kSoftTran:
    return engine.SetSoftTran(value);
  default:
    return;
  }
}

template <typename Engine>
void SetDefaults(Engine& engine) {
  for (int i = 0; i < kParameterCount; ++i)
    Set(engine, i, kParameterRanges[i].defaultValue);
}

// Seeded white noise in [-amplitude, amplitude].
inline std::vector<double> Noise(int count, uint32_t seed, double amplitude) {
  std::vector<double> v(count);
  for (double& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = amplitude * ((static_cast<double>(seed >> 8) / 8388608.0) - 1.0);
  }
  return v;
}

inline std::vector<double> Sine(int count, double hz, double rate, double amplitude,
                                double phase = 0.0) {
  std::vector<double> v(count);
  for (int i = 0; i < count; ++i)
    v[i] = amplitude * std::sin(2.0 * M_PI * hz * i / rate + phase);
  return v;
}

inline double PeakOf(const std::vector<double>& v, int from, int to) {
  double peak = 0.0;
  for (int i = from; i < to; ++i)
    peak = std::max(peak, std::fabs(v[i]));
  return peak;
}

// Amplitude of the component at hz, fitted over [from, to), which should span
// whole cycles; sampling phase does not bias it the way a peak would.
inline double Amplitude(const std::vector<double>& v, int from, int to, double hz, double rate) {
  double a = 0.0, b = 0.0;
  for (int i = from; i < to; ++i) {
    a += v[i] * std::sin(2.0 * M_PI * hz * i / rate);
    b += v[i] * std::cos(2.0 * M_PI * hz * i / rate);
  }
  return 2.0 * std::sqrt(a * a + b * b) / (to - from);
}
