#pragma once

#include "platform/aax/AAX.h"

// The host's plug-in window, given to the editor while it is open.
class AAX_IViewContainer {
public:
  virtual ~AAX_IViewContainer() = default;
  // The native parent window the editor opens inside; null when the host gives none.
  // [ui thread]
  virtual void* GetPtr() = 0;
  // The editor's new size; the host resizes its frame to it.
  // [ui thread]
  virtual AAX_Result SetViewSize(const AAX_Point& size) = 0;
  // The modifier keys the host sees held, as bits: shift 1, alt 4, control 8, right button 16.
  // [ui thread]
  virtual AAX_Result GetModifiers(std::uint32_t* modifiers) = 0;
  // Offers a mouse-down on a parameter's control to the host (its automation shortcuts, for
  // example); 0 means the host took the click and the editor must not act on it.
  // [ui thread]
  virtual AAX_Result HandleParameterMouseDown(AAX_CParamID id, std::uint32_t modifiers) = 0;
};
