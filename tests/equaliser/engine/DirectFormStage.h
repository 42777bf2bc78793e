#pragma once

#include "equaliser/engine/EqBand.h"

#include <algorithm>
#include <array>
#include <cmath>

// The band filters as the engine ran them before their trapezoidal form: the direct-form
// recursions of the bilinear-transformed designs, with their own past inputs and outputs as
// state. Kept as the reference the state-variable filters must equal while settings stand
// still; same clamps, same order of bands, same flush.
class DirectFormStage {
public:
  struct Coefficients {
    double a1, b0, beta, gamma, h, a; // shelves: a1, b0; peak: beta, gamma, h; high-pass: + a
  };

  explicit DirectFormStage(double sampleRate) : rate(sampleRate) {
    frequency.fill(std::min(4000.0, rate / 2.0 - 1.0));
    gainDb.fill(1.0);
  }

  void SetBandFrequency(EqBand band, double hz) {
    const double lowest = band == EqBand::HighPass ? 5.0 : 0.1;
    const double highest = rate / 2.0 - 1.0;
    frequency[Index(band)] = hz > highest ? highest : std::max(lowest, hz);
  }
  void SetBandGain(EqBand band, double db) { gainDb[Index(band)] = std::clamp(db, -20.0, 20.0); }
  void SetBandBypass(EqBand band, bool on) { bypassed[Index(band)] = on; }

  // The designs, as the direct forms had them.
  Coefficients Design(EqBand band) const {
    const double w = 2.0 * M_PI * frequency[Index(band)] / rate;
    const double a = std::exp(gainDb[Index(band)] * 0.11512925464970228);
    Coefficients c{};
    switch (band) {
    case EqBand::LowShelf: {
      const double k = std::tan(w / 2.0) * 4.0 / (a + 1.0);
      c.a1 = (1.0 - k) / (1.0 + k);
      c.b0 = (1.0 - c.a1) / 2.0;
      break;
    }
    case EqBand::HighShelf: {
      const double k = std::tan(w / 2.0) * (a + 1.0) * 0.25;
      c.a1 = (1.0 - k) / (1.0 + k);
      c.b0 = (1.0 + c.a1) / 2.0;
      break;
    }
    case EqBand::Mid: {
      const double k = std::tan(w / (2.0 * 1.25)) * 4.0 / (a + 1.0);
      c.beta = 0.5 * (1.0 - k) / (1.0 + k);
      c.gamma = (0.5 + c.beta) * std::cos(w);
      c.h = (0.5 - c.beta) / 2.0;
      break;
    }
    case EqBand::HighPass: {
      const double s = std::sin(w) * 1.375 / 2.0;
      c.beta = 0.5 * (1.0 - s) / (1.0 + s);
      c.gamma = (0.5 + c.beta) * std::cos(w);
      c.a = (0.5 + c.beta + c.gamma) / 4.0;
      break;
    }
    }
    return c;
  }
  double Gain(EqBand band) const { return std::exp(gainDb[Index(band)] * 0.11512925464970228); }

  void Process(double* buffer, int count) {
    for (int b = 0; b < 4; ++b) {
      if (bypassed[b]) continue;
      const EqBand band = static_cast<EqBand>(b);
      const Coefficients c = Design(band);
      const double gain = Gain(band);
      State& s = state[b];
      for (int i = 0; i < count; ++i) {
        const double x = buffer[i];
        double r = 0.0;
        switch (band) {
        case EqBand::LowShelf:
          r = Flush((x + s.x1) * c.b0 + c.a1 * s.y1);
          break;
        case EqBand::HighShelf:
          r = Flush((x - s.x1) * c.b0 + c.a1 * s.y1);
          break;
        case EqBand::Mid:
          r = Flush(2.0 * ((x - s.x2) * c.h + c.gamma * s.y1 - c.beta * s.y2));
          break;
        case EqBand::HighPass:
          r = Flush(2.0 * ((x - 2.0 * s.x1 + s.x2) * c.a + c.gamma * s.y1 - c.beta * s.y2));
          break;
        }
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = r;
        buffer[i] = band == EqBand::HighPass ? r : x + (gain - 1.0) * r;
      }
    }
  }

private:
  struct State {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  };
  static int Index(EqBand band) { return static_cast<int>(band); }
  static double Flush(double r) { return (r + 1e-18) - 1e-18; }

  double rate;
  std::array<double, 4> frequency{}, gainDb{};
  std::array<bool, 4> bypassed{};
  std::array<State, 4> state{};
};
