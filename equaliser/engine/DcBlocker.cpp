/*
 * Differences successive inputs and feeds back R times the last output, so a constant decays
 * towards zero; the state persists between calls.
 */
#include "equaliser/engine/DcBlocker.h"

#include <numbers>

DcBlocker::DcBlocker(double cutoffHz, double rate)
    : coef(CoefficientFor(cutoffHz, rate)), cutoff(cutoffHz) {}

double DcBlocker::CoefficientFor(double cutoffHz, double rate) {
  // 15 Hz at 192000 Hz gives about 0.99951.
  return 1.0 - 2.0 * std::numbers::pi * cutoffHz / rate;
}

void DcBlocker::SetSampleRate(double rate) {
  coef.store(CoefficientFor(cutoff, rate));
}

void DcBlocker::Process(double* buffer, int count) {
  const double r = Coef();
  for (int i = 0; i < count; ++i) {
    const double x = buffer[i];
    const double y = x - x1 + r * y1;
    x1 = x;
    y1 = y;
    buffer[i] = y;
  }
}
