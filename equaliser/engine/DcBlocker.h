#pragma once

#include <atomic>

// First-order DC blocker on the saturation branch: y = x - x1 + R y1 with
// R = 1 - 2 pi cutoff / rate.
class DcBlocker {
public:
  DcBlocker(double cutoff, double rate);

  // R for a cutoff and rate in Hz. The blocker is stable while R > -1, that is for rates above
  // pi * cutoff.
  static double CoefficientFor(double cutoff, double rate);

  // Recomputes R; the state is kept.
  // [any thread]
  void SetSampleRate(double rate);
  // In place; R is read once per call.
  // [audio thread]
  void Process(double* buffer, int count);

  double Coef() const { return coef.load(std::memory_order_relaxed); }
  double Cutoff() const { return cutoff; }
  double X1() const { return x1; }
  double Y1() const { return y1; }
  // The state, for processing kernels that run this blocker's arithmetic.
  double& MutableX1() { return x1; }
  double& MutableY1() { return y1; }

private:
  double x1 = 0.0;
  double y1 = 0.0;
  std::atomic<double> coef;
  double cutoff;
};
