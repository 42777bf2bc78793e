/*
 * Knobs derive from IKnobControl rather than PWControl, so they look up graphics and skin
 * themselves.
 */
#include "editor/PWKnob.h"

#include "editor/PWControl.h"

PWKnob::PWKnob(IPlugBase* plug, const Rect& rect, int paramIdx)
    : IKnobControl(plug, rect, paramIdx, 0.0, 0.0, kMinAngle, kMaxAngle, kGearing),
      graphics(AttachedGraphics(plug)), skin(AttachedSkin(plug)) {}

PWKnob::~PWKnob() = default;
