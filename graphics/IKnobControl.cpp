#include "graphics/IKnobControl.h"

IKnobControl::IKnobControl(IPlugBase* plug, const Rect& r, int paramIdx, double innerRadius,
                           double outerRadius, double minAngle, double maxAngle, double gearing)
    : IControl(plug, r, paramIdx), gearing(gearing), minAngle(minAngle), maxAngle(maxAngle),
      innerRadius(innerRadius),
      outerRadius(outerRadius == 0.0 ? (r.right - r.left) * 0.5 : outerRadius) {}

void IKnobControl::MouseDrag(int, int, int, int dY, const MouseModifiers& mods) {
  const double travel = rect.top - rect.bottom; // minus the height: moving up raises the value
  const double g = mods.control ? gearing * 4.0 : gearing;
  if (travel == 0.0 || g == 0.0) return; // a flat knob or no gearing has no travel to map
  value.store(value.load() + dY / travel / g);
  MarkDirty(true);
}

void IKnobControl::MouseWheel(int, int, const MouseModifiers& mods, int delta) {
  value.store(value.load() + delta * (mods.control ? 0.001 : 0.01));
  MarkDirty(true);
}
