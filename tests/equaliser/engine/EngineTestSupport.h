#pragma once

#include "equaliser/KorvelEngineMapping.h"
#include "equaliser/KorvelParameters.h"
#include "equaliser/engine/EqBand.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// A parameter's value handed to an engine (or the plain reference, which has the same setters)
// the way the plug-in maps it.
template <typename Engine>
void Set(Engine& engine, int index, double value) {
  ApplyKorvelParameter(engine, index, value);
}

template <typename Engine>
void SetDefaults(Engine& engine) {
  for (const ParameterRecord& record : kKorvelParameters)
    Set(engine, record.index, record.defaultValue);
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
