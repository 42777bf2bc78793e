/*
 * Bends each sample on its own, with no memory between samples; zero stays exactly zero.
 */
#include "equaliser/engine/SaturateBlock.h"

#include <cmath>

double SaturateSample(double x, double drive) {
  const double u = std::exp(drive * x);
  return (u - 1.0) / (u + 0.9);
}

void SaturateBlock(double* buffer, int count, double drive) {
  for (int i = 0; i < count; ++i)
    buffer[i] = SaturateSample(buffer[i], drive);
}
