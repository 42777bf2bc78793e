#pragma once

#include "platform/aax/AAX.h"

// A set of component properties; the host owns it.
class AAX_IPropertyMap {
public:
  virtual ~AAX_IPropertyMap() = default;
  virtual AAX_Result AddProperty(AAX_EProperty id, AAX_CPropertyValue value) = 0;
};
