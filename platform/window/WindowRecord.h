#pragma once

// What both screens record of every window: its class, style, place in the tree, bounds,
// procedure and pending repaint. Each screen's own record adds what only it keeps.

#include "platform/window/UpdateRegion.h"
#include "platform/window/WindowSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::window {

struct WindowRecord {
  WindowHandle handle = WindowHandle::None;
  std::string className;
  std::uint32_t classStyle = 0;
  std::uint32_t style = 0;
  WindowHandle parent = WindowHandle::None;
  std::vector<WindowHandle> children; // bottom to top
  RectI bounds;                       // relative to the parent's client area
  std::intptr_t userData = 0;
  WindowProcedure procedure = nullptr;
  UpdateRegion update;

  RectI Client() const { return {0, 0, bounds.Width(), bounds.Height()}; }
  // The bounds SetWindowBounds asks for: `requested` with what BoundsFlags keep kept.
  RectI NextBounds(const RectI& requested, std::uint32_t flags) const {
    RectI next = bounds;
    if (!(flags & BoundsFlags::KeepPosition)) {
      next.right += requested.left - next.left;
      next.bottom += requested.top - next.top;
      next.left = requested.left;
      next.top = requested.top;
    }
    if (!(flags & BoundsFlags::KeepSize)) {
      next.right = next.left + requested.Width();
      next.bottom = next.top + requested.Height();
    }
    return next;
  }
};

} // namespace korvel::window
