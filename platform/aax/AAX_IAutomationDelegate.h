#pragma once

#include "platform/aax/AAX.h"

// The host's automation system for one instance. A plug-in never sets its own parameter values
// directly: it posts requests here, and the host answers a set request by calling the
// instance's UpdateParameterNormalizedValue (at once or later). Every operation returns 0 on
// success.
class AAX_IAutomationDelegate {
public:
  virtual ~AAX_IAutomationDelegate() = default;
  // [host thread]
  virtual AAX_Result RegisterParameter(AAX_CParamID id) = 0;
  // [ui thread]
  virtual AAX_Result PostSetValueRequest(AAX_CParamID id, double normalized) = 0;
  // A touch opens a gesture on the parameter, a release closes it.
  // [ui thread]
  virtual AAX_Result PostTouchRequest(AAX_CParamID id) = 0;
  // [ui thread]
  virtual AAX_Result PostReleaseRequest(AAX_CParamID id) = 0;
};
