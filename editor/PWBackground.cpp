/*
 * Fills its whole drawn rectangle with a pattern it does not own, rescaling that pattern at each
 * draw to match the current zoom.
 */
#include "editor/PWBackground.h"

#include "graphics/IPlugGraphics.h"

PWBackground::PWBackground(IPlugBase* plug, const Rect& rect, cairo_pattern_t* background)
    : PWControl(plug, rect), background(background) {}

PWBackground::~PWBackground() = default;

bool PWBackground::Draw(cairo_t* cr) {
  ScalePattern(background, InverseScale());
  graphics->FillRectangle(cr, drawLeft, drawTop, drawWidth, drawHeight, background);
  return true;
}
