#pragma once

#include "IPlug/IPlugParameter.h"
#include "platform/aax/AAX_CString.h"
#include "platform/aax/AAX_IDisplayDelegate.h"

#include <string>

// The host's text for a numeric parameter: the plug-in's own display of the value (its
// precision, "Mid Freq" in Hz below 1 kHz) directly followed by the unit for that value, so a
// host shows what the editor's read-out shows ("500Hz", "4.1kHz", "-3.5dB"). Unit() is the
// unit at the moment the host parameter is made, which the host lists as the parameter's label.
// Borrows the record, which lives as long as the plug-in object and its host parameters.
template <typename T>
class AAX_CIPlugDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
  explicit AAX_CIPlugDisplayDelegate(const IPlugParameter& record)
      : record(&record), unit(record.UnitLabel()) {}

  AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CIPlugDisplayDelegate(*this); }
  bool ValueToString(T value, AAX_CString* text) const override {
    const double v = static_cast<double>(value);
    text->Set((record->FormatValue(v, false, true) + record->UnitLabelFor(v)).c_str());
    return true;
  }
  const char* Unit() const override { return unit.c_str(); }

private:
  const IPlugParameter* record;
  std::string unit;
};
