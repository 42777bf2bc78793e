#pragma once

#include "graphics/IHostViewContainer.h"
#include "platform/aax/AAX_CEffectGUI.h"

class AAX_IViewContainer;
class IGraphics;

// The host's view container as the editor sees it: modifier query, parameter mouse-downs offered
// to the host, and size requests, passed on to the AAX container the bridge holds.
class AAXViewContainerAdapter : public IHostViewContainer {
public:
  explicit AAXViewContainerAdapter(AAX_IViewContainer* container) : container(container) {}
  void Reset(AAX_IViewContainer* newContainer) { container = newContainer; }

  int GetModifiers(std::uint32_t* bits) override;
  int HandleParameterMouseDown(const char* identifier, std::uint32_t modifiers) override;
  // Vertical = height, horizontal = width.
  int SetViewSize(double width, double height) override;

private:
  AAX_IViewContainer* container;
};

// The editor object the host creates with creation procedure 1. It builds no editor of its own:
// it borrows the plug-in's graphics object, opens it in the host's window, closes it, and
// reports its size. Every operation is the host's, on its user-interface thread.
//
// The host withdraws the view container (or uninitialises the bridge) before deleting it; the
// bridge never touches the graphics object on destruction, which may outlive the plug-in.
class AAX_CEffectGUI_IPLUG : public AAX_CEffectGUI {
public:
  AAX_CEffectGUI_IPLUG() = default;

  // The editor's width and height; the size is left as it is without an editor.
  // [ui thread]
  AAX_Result GetViewSize(AAX_Point* size) const override;

  IGraphics* Graphics() const { return graphics; }

protected:
  // Finds the connected instance's editor.
  // [ui thread]
  void CreateViewContents() override;
  // Opens the editor in the host's native window, with the host's container attached.
  // [ui thread]
  void CreateViewContainer() override;
  // Closes the editor window and detaches the container.
  // [ui thread]
  void DeleteViewContainer() override;

private:
  IGraphics* graphics = nullptr;
  AAXViewContainerAdapter adapter{nullptr};
};

// Creation procedure 1: a new bridge, not yet connected, or null.
// [ui thread]
AAX_IACFUnknown* CreateEditorBridge();
