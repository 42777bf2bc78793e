#pragma once

#include "platform/aax/AAX_IEffectGUI.h"

class AAX_IEffectParameters;
class AAX_IViewContainer;

// The library's base of an editor object. The host connects it to an instance (Initialize, which
// calls CreateViewContents), then gives and withdraws view containers as it opens and closes its
// plug-in window (CreateViewContainer, DeleteViewContainer), all on its user-interface thread.
class AAX_CEffectGUI : public AAX_IEffectGUI {
public:
  AAX_CEffectGUI();
  ~AAX_CEffectGUI() override;
  AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
  AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

  AAX_Result QueryInterface(const AAX_UID& iid, void** out) override;
  // [ui thread]
  AAX_Result Initialize(AAX_IEffectParameters* instance) override;
  // [ui thread]
  AAX_Result Uninitialize() override;
  // Withdraws the current container (DeleteViewContainer), then, for a new one, stores it, calls
  // CreateViewContainer and runs the per-parameter update pass.
  // [ui thread]
  AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
  // Leaves the size unchanged.
  // [ui thread]
  AAX_Result GetViewSize(AAX_Point* size) const override;
  // Does nothing.
  // [ui thread]
  AAX_Result ParameterUpdated(AAX_CParamID id) override;

  // The connected instance; null before Initialize.
  AAX_IEffectParameters* GetEffectParameters() const { return effectParameters; }
  // The host's native parent window; null when there is no container.
  void* GetViewContainerPtr() const;
  AAX_IViewContainer* GetViewContainer() const { return viewContainer; }

protected:
  virtual void CreateViewContents() {}
  virtual void CreateViewContainer() {}
  virtual void DeleteViewContainer() {}

private:
  AAX_IEffectParameters* effectParameters = nullptr;
  AAX_IViewContainer* viewContainer = nullptr;
};
