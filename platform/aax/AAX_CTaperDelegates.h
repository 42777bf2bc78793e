/*
 * Converts between real values and the 0..1 range in both directions. The linear and state tapers
 * share their limits and RealToNormalized, and differ in how NormalizedToReal rounds. The binary
 * taper stands apart, with a fixed threshold and no stored range.
 */
#pragma once

#include "platform/aax/AAX_ITaperDelegate.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

// The library's tapers: a straight line over a range, a set of whole-number states, and the
// two states of a switch. Normalized input outside 0..1 is clamped first.

namespace aax_detail {
// NaN is tested first because std::clamp would hand it back unchanged, and converting NaN to an
// integer is undefined.
inline double ClampUnit(double n) {
  return std::isnan(n) ? 0.0 : std::clamp(n, 0.0, 1.0);
}
template <typename T>
T FromDouble(double v) {
  // Integers round to the nearest, halves upward: 2.5 becomes 3 and -2.5 becomes -2. A bare cast
  // would cut toward zero.
  if constexpr (std::is_floating_point_v<T>)
    return static_cast<T>(v);
  else
    return static_cast<T>(std::floor(v + 0.5));
}
} // namespace aax_detail

template <typename T>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T> {
public:
  // minValue must not exceed maxValue, since std::clamp requires ordered bounds.
  AAX_CLinearTaperDelegate(T minValue, T maxValue) : minValue(minValue), maxValue(maxValue) {}
  AAX_ITaperDelegate<T>* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
  T GetMaximumValue() const override { return maxValue; }
  T GetMinimumValue() const override { return minValue; }
  T ConstrainRealValue(T v) const override { return std::clamp(v, minValue, maxValue); }
  // Over 0..10, an input of 0.25 gives 2.5: a double taper returns 2.5, an integer one returns 3.
  T NormalizedToReal(double n) const override {
    const double span = static_cast<double>(maxValue) - static_cast<double>(minValue);
    return ConstrainRealValue(
        aax_detail::FromDouble<T>(static_cast<double>(minValue) + aax_detail::ClampUnit(n) * span));
  }
  double RealToNormalized(T v) const override {
    const double span = static_cast<double>(maxValue) - static_cast<double>(minValue);
    // A range of a single value would otherwise divide zero by zero.
    if (span == 0.0) return 0.0;
    return (static_cast<double>(ConstrainRealValue(v)) - static_cast<double>(minValue)) / span;
  }

private:
  T minValue;
  T maxValue;
};

// Whole-number states minValue..maxValue, evenly spread over 0..1.
template <typename T>
class AAX_CStateTaperDelegate : public AAX_CLinearTaperDelegate<T> {
public:
  using AAX_CLinearTaperDelegate<T>::AAX_CLinearTaperDelegate;
  // Overridden again because the inherited Clone would return a plain linear taper and lose the
  // rounding below.
  AAX_ITaperDelegate<T>* Clone() const override { return new AAX_CStateTaperDelegate(*this); }
  // Rounds even when T is floating point, unlike the linear taper. With states 0..3, an input of
  // 0.5 gives floor(1.5 + 0.5) = 2. The end states cover half as much input as the inner ones:
  // state 0 ends at 1/6, state 1 at 1/2.
  T NormalizedToReal(double n) const override {
    const double low = static_cast<double>(this->GetMinimumValue());
    const double span = static_cast<double>(this->GetMaximumValue()) - low;
    return this->ConstrainRealValue(
        static_cast<T>(std::floor(low + aax_detail::ClampUnit(n) * span + 0.5)));
  }
};

// Off below one half, on from one half.
template <typename T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T> {
public:
  AAX_ITaperDelegate<T>* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
  T GetMaximumValue() const override { return static_cast<T>(true); }
  T GetMinimumValue() const override { return static_cast<T>(false); }
  // Every nonzero value becomes one.
  T ConstrainRealValue(T v) const override { return static_cast<T>(v != static_cast<T>(0)); }
  T NormalizedToReal(double n) const override {
    return static_cast<T>(aax_detail::ClampUnit(n) >= 0.5);
  }
  double RealToNormalized(T v) const override { return v != static_cast<T>(0) ? 1.0 : 0.0; }
};
