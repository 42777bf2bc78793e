#pragma once

#include "platform/aax/AAX.h"

class AAX_IEffectParameters;
class AAX_IViewContainer;

// The host's side of one editor object.
class AAX_IEffectGUI : public AAX_IACFUnknown {
public:
  // Connects the editor object to its plug-in instance. Call once, before anything else.
  // [ui thread]
  virtual AAX_Result Initialize(AAX_IEffectParameters* instance) = 0;
  // [ui thread]
  virtual AAX_Result Uninitialize() = 0;
  // Opens the editor inside the container's native window; null withdraws the container and
  // closes the editor.
  // [ui thread]
  virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
  // [ui thread]
  virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
  // The host reports that a parameter's value changed.
  // [ui thread]
  virtual AAX_Result ParameterUpdated(AAX_CParamID id) = 0;
};
