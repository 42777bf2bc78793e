#pragma once

#include "platform/aax/AAX_ITaperDelegate.h"

// The host's curve for a continuous parameter: the same power curve as IPlugParameter's
// normalized mapping, so host and plug-in agree on every normalized value.
//   real = minValue + n^shape * (maxValue - minValue)
//   n    = ((real - minValue) / (maxValue - minValue))^(1 / shape)
class AAX_CIPlugTaperDelegate : public AAX_ITaperDelegate<double> {
public:
  AAX_CIPlugTaperDelegate(double minValue, double maxValue, double shape)
      : minValue(minValue), maxValue(maxValue), shape(shape) {}

  AAX_ITaperDelegate<double>* Clone() const override { return new AAX_CIPlugTaperDelegate(*this); }
  double GetMaximumValue() const override { return maxValue; }
  double GetMinimumValue() const override { return minValue; }
  double ConstrainRealValue(double v) const override;
  // n outside 0..1 is clamped first (a negative n would have no real power).
  double NormalizedToReal(double n) const override;
  double RealToNormalized(double v) const override;

private:
  double minValue;
  double maxValue;
  double shape;
};
