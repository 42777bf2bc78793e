#pragma once

#include "graphics/IKnobControl.h"

#include <cairo/cairo.h>

class EditorSkin;
class IPlugBase;
class IPlugGraphics;

// The maker's knob base: a 270-degree sweep from lower left (value 0) over the top to lower
// right (value 1), angles in radians clockwise from twelve o'clock, and 2.5 knob heights of
// vertical travel for the full range.
class PWKnob : public IKnobControl {
public:
  static constexpr double kMinAngle = -2.356194490192345; // -3 pi / 4
  static constexpr double kMaxAngle = 2.356194490192345;
  static constexpr double kGearing = 2.5;

  PWKnob(IPlugBase* plug, const Rect& rect, int paramIdx);
  ~PWKnob() override;

protected:
  IPlugGraphics* graphics;
  EditorSkin* skin;
  Rect entryRect{};
  int valueFontSize = 11;
};
