/*
 * Tracks which instance and which host container an editor object is attached to, and calls the
 * derived class's hooks as they change. Both pointers are borrowed and never deleted here.
 * Constructor and destructor keep the module's live-object count, which decides whether it may be
 * unloaded.
 */
#include "platform/aax/AAX_CEffectGUI.h"

#include "platform/aax/AAX_CHostServices.h"
#include "platform/aax/AAX_CString.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "platform/aax/AAX_IViewContainer.h"

AAX_CEffectGUI::AAX_CEffectGUI() {
  AAX_CHostServices::ObjectCreated();
}

AAX_CEffectGUI::~AAX_CEffectGUI() {
  AAX_CHostServices::ObjectDestroyed();
}

AAX_Result AAX_CEffectGUI::QueryInterface(const AAX_UID& iid, void** out) {
  if (!out) return AAX_ERROR_NULL_OBJECT;
  if (iid == AAX_IID_EffectGUI) {
    *out = static_cast<AAX_IEffectGUI*>(this);
    return AAX_SUCCESS;
  }
  *out = nullptr;
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectGUI::Initialize(AAX_IEffectParameters* instance) {
  if (!instance) return AAX_ERROR_NULL_OBJECT;
  effectParameters = instance;
  CreateViewContents();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize() {
  // The container goes first, so DeleteViewContainer can still reach the instance through
  // GetEffectParameters.
  SetViewContainer(nullptr);
  effectParameters = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container) {
  if (viewContainer) {
    // The old container stays stored during this call, so the hook can still use it; passing the
    // same container again withdraws and recreates it.
    DeleteViewContainer();
    viewContainer = nullptr;
  }
  if (!container) return AAX_SUCCESS;
  viewContainer = container;
  CreateViewContainer();
  if (!effectParameters) return AAX_SUCCESS;
  std::int32_t count = 0;
  effectParameters->GetNumberOfParameters(&count);
  AAX_CString id;
  for (std::int32_t i = 0; i < count; ++i)
    if (effectParameters->GetParameterIDFromIndex(i, &id) == AAX_SUCCESS)
      ParameterUpdated(id.Get());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::GetViewSize(AAX_Point*) const {
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::ParameterUpdated(AAX_CParamID) {
  return AAX_SUCCESS;
}

void* AAX_CEffectGUI::GetViewContainerPtr() const {
  return viewContainer ? viewContainer->GetPtr() : nullptr;
}
