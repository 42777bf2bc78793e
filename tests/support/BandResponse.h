#pragma once

#include "equaliser/engine/EqBand.h"
#include "equaliser/engine/EqStage.h"
#include "equaliser/KorvelParameters.h"

#include <complex>

namespace korvel::test {

// The response of one stage's filter at angular frequency w (radians per sample of the
// stage's rate), from its state-space step s' = F s + G x, out = C s + D x written out again:
// H(z) = D + C (zI - F)^-1 G. The peak's step adds x itself: its d is 1. Bands: 0 low shelf, 1
// peak, 2 high shelf, 3 high-pass.
inline std::complex<double> StageResponse(const EqStage& stage, int band, double w) {
  const std::complex<double> z = std::polar(1.0, w);
  const auto shelf = [&](const ShelfCoefficients& c) {
    return c.dry + c.wet * c.input / (z - c.feedback);
  };
  // With u = x - s2: F = [[p, -q], [q, 1 - r]], G = [q, r], C = [c1, -cu], D = d + cu.
  const auto secondOrder = [&](const SecondOrderCoefficients& c) {
    const double f11 = c.p, f12 = -c.q, f21 = c.q, f22 = 1.0 - c.r, g1 = c.q, g2 = c.r;
    const double c1 = c.c1, c2 = -c.cu;
    const std::complex<double> det = (z - f11) * (z - f22) - f12 * f21;
    return c.d + c.cu + (c1 * ((z - f22) * g1 + f12 * g2) + c2 * (f21 * g1 + (z - f11) * g2)) / det;
  };
  switch (band) {
  case 0:
    return shelf(stage.LowShelf().Load().coefficients);
  case 1:
    return secondOrder(stage.Peak().Load().coefficients);
  case 2:
    return shelf(stage.HighShelf().Load().coefficients);
  default:
    return secondOrder(stage.HighPass().Load().coefficients);
  }
}

// A parameter's value given to one stage the way the plug-in maps it (kHz to Hz, half of each
// band gain per stage, switches on above 0); other parameters change nothing.
inline void SetStageParameter(EqStage& stage, int index, double value) {
  switch (index) {
  case kLowShelfFreq:
    return stage.SetBandFrequency(EqBand::LowShelf, value);
  case kLowShelfGain:
    return stage.SetBandGain(EqBand::LowShelf, value * 0.5);
  case kMidFreq:
    return stage.SetBandFrequency(EqBand::Mid, value * 1000.0);
  case kMidGain:
    return stage.SetBandGain(EqBand::Mid, value * 0.5);
  case kHighShelfFreq:
    return stage.SetBandFrequency(EqBand::HighShelf, value * 1000.0);
  case kHighShelfGain:
    return stage.SetBandGain(EqBand::HighShelf, value * 0.5);
  case kHighPassFreq:
    return stage.SetBandFrequency(EqBand::HighPass, value);
  case kLowShelfBypass:
  case kMidBypass:
  case kHighShelfBypass:
  case kHighPassBypass:
    return stage.SetBandBypass(static_cast<EqBand>(index - kLowShelfBypass), value > 0.0);
  default:
    return;
  }
}

} // namespace korvel::test
