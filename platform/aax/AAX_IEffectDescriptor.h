#pragma once

#include "platform/aax/AAX.h"

class AAX_IComponentDescriptor;

// One effect as the plug-in describes it to the host; the host owns the descriptor and the
// component descriptors it hands out. Every operation returns 0 on success.
class AAX_IEffectDescriptor {
public:
  virtual ~AAX_IEffectDescriptor() = default;
  virtual AAX_Result AddName(const char* name) = 0;
  virtual AAX_Result AddCategory(std::uint32_t category) = 0;
  virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
  // Adds a component filled through NewComponentDescriptor; a null component is refused.
  virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
  virtual AAX_Result AddProcPtr(AAX_CCreateObjectProc proc, AAX_EProcPtrID id) = 0;
};
