#pragma once

#include "platform/aax/AAX_IViewContainer.h"
#include "platform/window/WindowTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace korvel::window {
class WindowSystem;
}

// The host's plug-in window as a view container: the native parent the editor opens in. It
// resizes the window to the size the editor asks for once the editor's call has returned (the
// editor may move its own windows meanwhile), and can take parameter mouse-downs the way a host
// takes its automation shortcuts.
class HostViewContainer : public AAX_IViewContainer {
public:
  struct MouseDown {
    std::string id;
    std::uint32_t modifiers;
  };

  HostViewContainer(korvel::window::WindowSystem& system, korvel::window::WindowHandle frame)
      : system(system), frame(frame) {}

  // [ui thread]
  void* GetPtr() override { return korvel::window::ToNativePointer(frame); }
  // [ui thread]
  AAX_Result SetViewSize(const AAX_Point& size) override;
  // [ui thread]
  AAX_Result GetModifiers(std::uint32_t* modifiers) override;
  // [ui thread]
  AAX_Result HandleParameterMouseDown(AAX_CParamID id, std::uint32_t modifiers) override;

  // Gives the window the size last asked for; the host's message loop calls it between events.
  // [ui thread]
  void ApplyPendingSize();
  // Parameter mouse-downs are taken (answered 0) while this is set.
  void TakeParameterClicks(bool take) { takeClicks = take; }
  const std::vector<MouseDown>& MouseDowns() const { return mouseDowns; }
  // Every request, refused ones included.
  const std::vector<AAX_Point>& SizeRequests() const { return sizeRequests; }

private:
  korvel::window::WindowSystem& system;
  korvel::window::WindowHandle frame;
  bool takeClicks = false;
  // The last size request the host accepts; a refused one leaves it as it was.
  std::optional<AAX_Point> pendingSize;
  std::vector<MouseDown> mouseDowns;
  std::vector<AAX_Point> sizeRequests;
};
