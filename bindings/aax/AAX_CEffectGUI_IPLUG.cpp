/*
 * Connects the host's view callbacks to the plug-in's own editor object. CreateViewContents looks
 * the editor up through the connected instance, CreateViewContainer then attaches the adapter and
 * opens the window, and DeleteViewContainer undoes that in reverse. These steps share the graphics
 * pointer, which stays null when no editor was found and turns the later ones into no-ops.
 */
#include "bindings/aax/AAX_CEffectGUI_IPLUG.h"

#include "bindings/aax/AAXHostWindowSystem.h"
#include "bindings/aax/IPlugAAX.h"
#include "graphics/IGraphics.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "platform/aax/AAX_IViewContainer.h"
#include "platform/window/WindowTypes.h"

int AAXViewContainerAdapter::GetModifiers(std::uint32_t* bits) {
  if (!bits) return AAX_ERROR_NULL_OBJECT;
  if (!container) return AAX_ERROR_NULL_OBJECT;
  return container->GetModifiers(bits);
}

int AAXViewContainerAdapter::HandleParameterMouseDown(const char* identifier,
                                                      std::uint32_t modifiers) {
  if (!container) return AAX_ERROR_NULL_OBJECT;
  return container->HandleParameterMouseDown(identifier, modifiers);
}

int AAXViewContainerAdapter::SetViewSize(double width, double height) {
  if (!container) return AAX_ERROR_NULL_OBJECT;
  AAX_Point size;
  size.vert = static_cast<float>(height);
  size.horz = static_cast<float>(width);
  return container->SetViewSize(size);
}

AAX_Result AAX_CEffectGUI_IPLUG::GetViewSize(AAX_Point* size) const {
  if (graphics && size) {
    size->horz = static_cast<float>(graphics->Width());
    size->vert = static_cast<float>(graphics->Height());
  }
  return AAX_SUCCESS;
}

void AAX_CEffectGUI_IPLUG::CreateViewContents() {
  graphics = nullptr;
  AAX_IEffectParameters* instance = GetEffectParameters();
  void* found = nullptr;
  // Only an instance of this binding has an editor to borrow.
  if (!instance || instance->QueryInterface(AAX_IID_IPlugParameters, &found) != AAX_SUCCESS ||
      !found)
    return;
  // QueryInterface stored an AAX_CIPlugParameters pointer, so the void pointer must go back to
  // that type first. IPlugAAX also derives from IPlugBase, and a direct cast could yield a wrong
  // address.
  auto* plug = static_cast<IPlugAAX*>(static_cast<AAX_CIPlugParameters*>(found));
  graphics = plug->GetEditor();
}

void AAX_CEffectGUI_IPLUG::CreateViewContainer() {
  void* window = GetViewContainerPtr();
  if (!window || !graphics) return;
  // The container is in place before OpenWindow, so a request the editor makes while opening can
  // reach the host.
  adapter.Reset(GetViewContainer());
  graphics->SetViewContainer(&adapter);
  graphics->OpenWindow(korvel::window::FromNativePointer(window));
}

void AAX_CEffectGUI_IPLUG::DeleteViewContainer() {
  if (!graphics) return;
  graphics->CloseWindow();
  // The host's container goes with this call; the editor must not keep reaching for it.
  if (graphics->GetViewContainer() == &adapter) graphics->SetViewContainer(nullptr);
  adapter.Reset(nullptr);
}

AAX_IACFUnknown* CreateEditorBridge() {
  try {
    UseHostWindowSystem();
    return new AAX_CEffectGUI_IPLUG;
  } catch (...) {
    return nullptr;
  }
}
