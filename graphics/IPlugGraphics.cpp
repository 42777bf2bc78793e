#include "graphics/IPlugGraphics.h"

#include "IPlug/IPlugBase.h"

#include <algorithm>
#include <cmath>

namespace {

int ScaledSize(double base) {
  return static_cast<int>(std::max(IGraphics::ScreenDpiQuotient(), 1.0) * base);
}

bool Overlaps(const Rect& control, const Rect& region) {
  return control.right >= region.left && region.right > control.left &&
         control.bottom >= region.top && region.bottom > control.top;
}

cairo_t* ClippedContext(cairo_surface_t* surface, const Rect& region) {
  cairo_t* cr = cairo_create(surface);
  cairo_rectangle(cr, region.left, region.top, region.Width(), region.Height());
  cairo_clip(cr);
  return cr;
}

} // namespace

IPlugGraphics::IPlugGraphics(IPlugBase* plug, std::shared_ptr<EditorSkin> editorSkin,
                             double designWidth, double designHeight)
    : IGraphicsWin(plug, ScaledSize(designWidth), ScaledSize(designHeight), kDefaultFrameRate),
      skin(std::move(editorSkin)) {
  SetDesignSize(designWidth, designHeight);
  layoutDpiScale = QueryDpiScale();
  if (plug != nullptr) plug->AttachEditor(this);
}

void IPlugGraphics::AdoptScreenDensity() {
  const double s = QueryDpiScale();
  if (s != layoutDpiScale && relayout != nullptr && relayout(*this, s)) {
    layoutDpiScale = s;
    // Resize leaves the controls alone when the size happens not to change.
    RescaleControls();
  }
  // Sized as the resizer and a restored state size it, from the layout's own base size; also
  // when the density is unchanged, since a scale restored without a screen was sized at 96 dpi.
  const double user = Scale();
  Resize(static_cast<int>(std::lround(static_cast<int>(layoutDpiScale * DesignWidth()) * user)),
         static_cast<int>(std::lround(static_cast<int>(layoutDpiScale * DesignHeight()) * user)));
}

IPlugGraphics::~IPlugGraphics() {
  skin.reset();
}

bool IPlugGraphics::PaintRegion(const Rect& region, cairo_surface_t* surface) {
  if (controls.empty() || surface == nullptr) return true;
  cairo_t* cr = ClippedContext(surface, region);
  for (IControl* control : controls) {
    const bool drawable = !control->hidden && !control->rect.IsEmpty();
    // A control outside the region keeps its dirty flag: an exposure paint of part of the
    // window must not drop a change that waits for the next tick. Hidden controls and
    // controls without a rectangle are never drawn, so any paint cleans them.
    if (drawable && (region.IsEmpty() || !Overlaps(control->rect, region))) continue;
    // Cleaned before it draws: a host value that lands while it draws marks it dirty again,
    // so the next tick paints that value instead of the one read here.
    control->MarkClean();
    if (!drawable) continue;
    control->Draw(cr);
    // A control that put the context into an error state would blank every control after
    // it; they get a fresh context instead.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      cairo_destroy(cr);
      cr = ClippedContext(surface, region);
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return true;
}
