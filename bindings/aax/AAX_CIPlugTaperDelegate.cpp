/*
 * Maps a parameter between its real range and 0..1 along a power curve, clamping in both
 * directions.
 */
#include "bindings/aax/AAX_CIPlugTaperDelegate.h"

#include <cmath>

double AAX_CIPlugTaperDelegate::ConstrainRealValue(double v) const {
  if (v > maxValue) return maxValue;
  if (v < minValue) return minValue;
  return v;
}

double AAX_CIPlugTaperDelegate::NormalizedToReal(double n) const {
  if (std::isnan(n)) n = 0.0;
  n = n < 0.0 ? 0.0 : n > 1.0 ? 1.0 : n;
  return ConstrainRealValue(minValue + std::pow(n, shape) * (maxValue - minValue));
}

double AAX_CIPlugTaperDelegate::RealToNormalized(double v) const {
  const double span = maxValue - minValue;
  // An empty range would divide by zero. With 0..100 and shape 2, 25 gives 0.25^(1/2) = 0.5.
  if (span == 0.0 || std::isnan(v)) return 0.0;
  return std::pow((ConstrainRealValue(v) - minValue) / span, 1.0 / shape);
}
