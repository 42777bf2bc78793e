/*
 * Holds one parameter as a 0..1 number and converts it to real units or text on request, through
 * its taper and display delegates. SetNormalizedValue only posts a request while an automation
 * delegate is set, so a read straight after it may still give the old value. The stored number
 * changes only in UpdateNormalizedValue, which SetNormalizedValue calls itself when there is no
 * delegate. Range and NaN handling therefore sit in that one place.
 */
#pragma once

#include "platform/aax/AAX_CString.h"
#include "platform/aax/AAX_IAutomationDelegate.h"
#include "platform/aax/AAX_IDisplayDelegate.h"
#include "platform/aax/AAX_IParameter.h"
#include "platform/aax/AAX_ITaperDelegate.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>

// A parameter whose value is a bool, a 32-bit int or a double. It owns clones of the taper and
// display delegates it was built with and holds its value as a normalized double, written and
// read atomically.
template <typename T>
class AAX_CParameter : public AAX_IParameter {
  static_assert(std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> ||
                std::is_same_v<T, double>);

public:
  // Inside the initializer list, taper and display name the arguments, not the members. The
  // default is mapped through the caller's taper, while later calls use the clones.
  AAX_CParameter(const char* identifier, const char* name, T defaultValue,
                 const AAX_ITaperDelegate<T>& taper, const AAX_IDisplayDelegate<T>& display,
                 bool automatable)
      : identifier(identifier ? identifier : ""), name(name ? name : ""), taper(taper.Clone()),
        display(display.Clone()), automatable(automatable),
        defaultNormalized(taper.RealToNormalized(defaultValue)), normalized(defaultNormalized) {}
  AAX_CParameter(const AAX_CParameter&) = delete;
  AAX_CParameter& operator=(const AAX_CParameter&) = delete;

  const char* Identifier() const override { return identifier.c_str(); }
  const char* Name() const override { return name.c_str(); }
  bool Automatable() const override { return automatable; }
  AAX_EParameterValueType ValueType() const override {
    if constexpr (std::is_same_v<T, bool>)
      return AAX_eParameterValueType_Bool;
    else if constexpr (std::is_same_v<T, std::int32_t>)
      return AAX_eParameterValueType_Int32;
    else
      return AAX_eParameterValueType_Double;
  }

  std::int32_t GetNumberOfSteps() const override { return steps; }
  void SetNumberOfSteps(std::int32_t count) override { steps = count; }
  AAX_EParameterType GetType() const override { return type; }
  void SetType(AAX_EParameterType newType) override { type = newType; }

  // [any thread]
  double GetNormalizedValue() const override { return normalized.load(std::memory_order_relaxed); }
  double GetNormalizedDefaultValue() const override { return defaultNormalized; }
  // [ui thread]
  void SetNormalizedValue(double n) override {
    // The value is posted unclamped and nothing is stored on this path.
    if (automation)
      automation->PostSetValueRequest(Identifier(), n);
    else
      UpdateNormalizedValue(n);
  }
  // [host thread]
  void UpdateNormalizedValue(double n) override {
    // NaN fails both comparisons below and would be stored as it is, so it is dropped and the
    // previous value stays.
    if (std::isnan(n)) return;
    normalized.store(n < 0.0 ? 0.0 : n > 1.0 ? 1.0 : n, std::memory_order_relaxed);
  }
  // [ui thread]
  void Touch() override {
    if (automation) automation->PostTouchRequest(Identifier());
  }
  // [ui thread]
  void Release() override {
    if (automation) automation->PostReleaseRequest(Identifier());
  }
  void SetAutomationDelegate(AAX_IAutomationDelegate* delegate) override {
    // Null is accepted and returns the parameter to storing values directly; Touch and Release
    // then do nothing.
    automation = delegate;
    if (automation) automation->RegisterParameter(Identifier());
  }

  // The value in the parameter's own units.
  // [any thread]
  T GetValue() const { return taper->NormalizedToReal(GetNormalizedValue()); }
  // [any thread]
  bool GetValueAsBool(bool* out) const override { return GetAs(out); }
  // [any thread]
  bool GetValueAsInt32(std::int32_t* out) const override { return GetAs(out); }
  // [any thread]
  bool GetValueAsDouble(double* out) const override { return GetAs(out); }

  double NormalizedToRealDouble(double n) const override {
    return static_cast<double>(taper->NormalizedToReal(n));
  }
  // Whole-number parameters round halves upward before mapping: 2.5 gives floor(3.0) = 3, and -2.5
  // gives floor(-2.0) = -2. A bool counts as on from 0.5.
  double RealDoubleToNormalized(double real) const override {
    if constexpr (std::is_same_v<T, double>)
      return taper->RealToNormalized(real);
    else if constexpr (std::is_same_v<T, bool>)
      return taper->RealToNormalized(real >= 0.5);
    else
      return taper->RealToNormalized(static_cast<T>(std::floor(real + 0.5)));
  }
  double MinimumAsDouble() const override { return static_cast<double>(taper->GetMinimumValue()); }
  double MaximumAsDouble() const override { return static_cast<double>(taper->GetMaximumValue()); }
  bool GetNormalizedValueString(double n, AAX_CString* text) const override {
    return display->ValueToString(taper->NormalizedToReal(n), text);
  }
  const char* Unit() const override { return display->Unit(); }

private:
  template <typename U>
  bool GetAs(U* out) const {
    // The type test is made at compile time and no conversion is attempted: asking an int
    // parameter for a double returns false and leaves *out untouched, as does a null pointer.
    if constexpr (std::is_same_v<T, U>) {
      if (!out) return false;
      *out = GetValue();
      return true;
    } else {
      return false;
    }
  }

  std::string identifier;
  std::string name;
  std::unique_ptr<AAX_ITaperDelegate<T>> taper;
  std::unique_ptr<AAX_IDisplayDelegate<T>> display;
  bool automatable;
  // Must stay declared before normalized, which is initialized from it; members are initialized in
  // declaration order.
  double defaultNormalized;
  // Relaxed access keeps each read and write of the value whole but orders no other field with it.
  std::atomic<double> normalized;
  std::int32_t steps = 0;
  AAX_EParameterType type = AAX_eParameterType_Continuous;
  // Not owned: it must outlive its use here or be replaced with null first.
  AAX_IAutomationDelegate* automation = nullptr;
};
