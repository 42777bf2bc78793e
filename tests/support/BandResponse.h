#pragma once

#include "equaliser/engine/EqStage.h"

#include <complex>

namespace korvel::test {

// The response of one stage's filter at angular frequency w (radians per sample of the
// stage's rate), from the difference equations written out again: r = b0 (x +/- x1) + a1 y1
// for the shelves, r = 2 ((x - x2) h + gamma y1 - beta y2) for the peak, r = 2 ((x - 2 x1 +
// x2) a + gamma y1 - beta y2) for the high-pass; the shelves and the peak output
// x + (A - 1) r. Bands: 0 low shelf, 1 peak, 2 high shelf, 3 high-pass.
inline std::complex<double> StageResponse(const EqStage& stage, int band, double w) {
  const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
  switch (band) {
  case 0: {
    const auto c = stage.LowShelf().Load();
    return 1.0 + (c.gain - 1.0) * c.b0 * (1.0 + z1) / (1.0 - c.a1 * z1);
  }
  case 1: {
    const auto c = stage.Peak().Load();
    return 1.0 +
           (c.gain - 1.0) * 2.0 * c.h * (1.0 - z2) / (1.0 - 2.0 * c.gamma * z1 + 2.0 * c.beta * z2);
  }
  case 2: {
    const auto c = stage.HighShelf().Load();
    return 1.0 + (c.gain - 1.0) * c.b0 * (1.0 - z1) / (1.0 - c.a1 * z1);
  }
  default: {
    const auto c = stage.HighPass().Load();
    return 2.0 * c.a * (1.0 - 2.0 * z1 + z2) / (1.0 - 2.0 * c.gamma * z1 + 2.0 * c.beta * z2);
  }
  }
}

} // namespace korvel::test
