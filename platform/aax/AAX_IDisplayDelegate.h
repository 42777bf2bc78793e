#pragma once

class AAX_CString;

// Turns a parameter's value in its own units into the text a host shows.
template <typename T>
class AAX_IDisplayDelegate {
public:
  virtual ~AAX_IDisplayDelegate() = default;
  virtual AAX_IDisplayDelegate* Clone() const = 0;
  virtual bool ValueToString(T value, AAX_CString* text) const = 0;
  // The unit the text ends with; "" when it carries none.
  virtual const char* Unit() const { return ""; }
};
