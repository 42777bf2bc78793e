/*
 * Wraps a cairo region that the object owns, so separate dirty rectangles stay separate until
 * Bounds joins them in one box.
 */
#include "platform/window/UpdateRegion.h"

#include <algorithm>

namespace korvel::window {

UpdateRegion::UpdateRegion() : region(cairo_region_create()) {}

UpdateRegion::~UpdateRegion() {
  cairo_region_destroy(region);
}

void UpdateRegion::Add(const RectI* rect, const RectI& client) {
  RectI r = rect ? *rect : client;
  // Clipping takes the client area to start at 0,0: a span from -5 to 30 in a client 20 wide
  // becomes 0 to 20.
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, client.right);
  r.bottom = std::min(r.bottom, client.bottom);
  if (r.IsEmpty()) return;
  const cairo_rectangle_int_t area{r.left, r.top, r.Width(), r.Height()};
  cairo_region_union_rectangle(region, &area);
}

void UpdateRegion::Remove(const RectI* rect) {
  if (!rect) {
    cairo_region_destroy(region);
    region = cairo_region_create();
    return;
  }
  if (rect->IsEmpty()) return;
  const cairo_rectangle_int_t area{rect->left, rect->top, rect->Width(), rect->Height()};
  cairo_region_subtract_rectangle(region, &area);
}

bool UpdateRegion::IsEmpty() const {
  return cairo_region_is_empty(region);
}

RectI UpdateRegion::Bounds() const {
  if (cairo_region_is_empty(region)) return {};
  cairo_rectangle_int_t extents;
  cairo_region_get_extents(region, &extents);
  // Cairo gives origin and size, RectI holds edges: x 10 with width 5 becomes left 10, right 15.
  return {extents.x, extents.y, extents.x + extents.width, extents.y + extents.height};
}

} // namespace korvel::window
