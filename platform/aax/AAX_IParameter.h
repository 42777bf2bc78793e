#pragma once

#include "platform/aax/AAX.h"

class AAX_CString;
class AAX_IAutomationDelegate;

// One of the library's parameter objects, whatever its value type. The object keeps its own
// copy of the value (as the host last set it) and talks to the host's automation system.
class AAX_IParameter {
public:
  virtual ~AAX_IParameter() = default;

  virtual const char* Identifier() const = 0;
  virtual const char* Name() const = 0;
  virtual bool Automatable() const = 0;
  virtual AAX_EParameterValueType ValueType() const = 0;

  virtual std::int32_t GetNumberOfSteps() const = 0;
  virtual void SetNumberOfSteps(std::int32_t steps) = 0;
  virtual AAX_EParameterType GetType() const = 0;
  virtual void SetType(AAX_EParameterType type) = 0;

  // The audio thread reads the master bypass this way.
  // [any thread]
  virtual double GetNormalizedValue() const = 0;
  virtual double GetNormalizedDefaultValue() const = 0;
  // Asks the host to set the value; without an automation system the value is stored at once.
  // [ui thread]
  virtual void SetNormalizedValue(double normalized) = 0;
  // Stores the value the host set, without calling back to the host.
  // [host thread]
  virtual void UpdateNormalizedValue(double normalized) = 0;
  // [ui thread]
  virtual void Touch() = 0;
  // [ui thread]
  virtual void Release() = 0;
  virtual void SetAutomationDelegate(AAX_IAutomationDelegate* automation) = 0;

  // False when the parameter's value type differs.
  // [any thread]
  virtual bool GetValueAsBool(bool* value) const = 0;
  // [any thread]
  virtual bool GetValueAsInt32(std::int32_t* value) const = 0;
  // [any thread]
  virtual bool GetValueAsDouble(double* value) const = 0;

  virtual double NormalizedToRealDouble(double normalized) const = 0;
  virtual double RealDoubleToNormalized(double real) const = 0;
  virtual double MinimumAsDouble() const = 0;
  virtual double MaximumAsDouble() const = 0;
  virtual bool GetNormalizedValueString(double normalized, AAX_CString* text) const = 0;
  virtual const char* Unit() const = 0;
};
