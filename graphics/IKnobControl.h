#pragma once

// A rotary knob: vertical dragging with gearing (control held: four times the
// travel) and wheel steps of 0.01 (control held: 0.001).

#include "graphics/IControl.h"

class IKnobControl : public IControl {
public:
  // An outerRadius of exactly 0 becomes half the rectangle's width.
  IKnobControl(IPlugBase* plug, const Rect& rect, int paramIdx, double innerRadius,
               double outerRadius, double minAngle, double maxAngle, double gearing);

  void MouseDrag(int x, int y, int dX, int dY, const MouseModifiers& mods) override;
  void MouseWheel(int x, int y, const MouseModifiers& mods, int delta) override;

  double gearing;  // control heights of vertical travel for the full range
  double minAngle; // pointer angle at value 0, radians
  double maxAngle; // pointer angle at value 1, radians
  double innerRadius;
  double outerRadius;
};
