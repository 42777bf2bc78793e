#pragma once

#include "platform/aax/AAX.h"

// The host's plug-in window, given to the editor while it is open.
class AAX_IViewContainer {
public:
  virtual ~AAX_IViewContainer() = default;
  // The native parent window the editor opens inside; null when the host gives none.
  virtual void* GetPtr() = 0;
  // The editor's new size; the host resizes its frame to it.
  virtual AAX_Result SetViewSize(const AAX_Point& size) = 0;
};
