#pragma once

// The part of a window's client area that waits to be repainted, as both screens keep it: what
// Invalidate adds is clipped to the client area, Validate takes away, and BeginPaint hands out
// the bounding box.

#include "platform/window/WindowTypes.h"

#include <cairo.h>

namespace korvel::window {

class UpdateRegion {
public:
  UpdateRegion();
  ~UpdateRegion();
  UpdateRegion(const UpdateRegion&) = delete;
  UpdateRegion& operator=(const UpdateRegion&) = delete;

  // Adds `rect` (null: the whole client area) clipped to `client`.
  void Add(const RectI* rect, const RectI& client);
  // Takes away `rect`; null empties the region.
  void Remove(const RectI* rect);
  bool IsEmpty() const;
  // The bounding box; an empty rectangle when nothing waits.
  RectI Bounds() const;

private:
  cairo_region_t* region;
};

} // namespace korvel::window
