/*
 * Keeps a record of what the editor asks for and splits a resize in two: SetViewSize checks and
 * stores it, ApplyPendingSize carries it out.
 */
#include "host/HostViewContainer.h"

#include "platform/window/WindowSystem.h"

#include <cmath>

namespace kw = korvel::window;

AAX_Result HostViewContainer::SetViewSize(const AAX_Point& size) {
  sizeRequests.push_back(size);
  // The negated comparisons also refuse a NaN, which compares false with everything.
  if (!(size.horz > 0.0f) || !(size.vert > 0.0f) || size.horz > 16384.0f || size.vert > 16384.0f)
    return AAX_ERROR_INVALID_ARGUMENT;
  pendingSize = size;
  return AAX_SUCCESS;
}

void HostViewContainer::ApplyPendingSize() {
  if (!pendingSize) return;
  const kw::RectI bounds{0, 0, static_cast<int>(std::lround(pendingSize->horz)),
                         static_cast<int>(std::lround(pendingSize->vert))};
  // Cleared before the window call, so a size requested while that call runs stays pending.
  pendingSize.reset();
  system.SetWindowBounds(frame, bounds, kw::BoundsFlags::KeepPosition);
}

AAX_Result HostViewContainer::GetModifiers(std::uint32_t* modifiers) {
  if (!modifiers) return AAX_ERROR_NULL_OBJECT;
  // The editor reads the keyboard itself; the host adds no modifiers of its own.
  *modifiers = 0;
  return AAX_SUCCESS;
}

AAX_Result HostViewContainer::HandleParameterMouseDown(AAX_CParamID id, std::uint32_t modifiers) {
  mouseDowns.push_back({id ? id : "", modifiers});
  return takeClicks ? AAX_SUCCESS : AAX_ERROR_UNIMPLEMENTED;
}
