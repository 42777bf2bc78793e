#pragma once

#include "graphics/IControl.h"

#include <cairo/cairo.h>

class EditorSkin;
class IPlugBase;
class IPlugGraphics;

// The graphics object attached to `plug` and its skin; null when no editor is attached yet.
IPlugGraphics* AttachedGraphics(IPlugBase* plug);
EditorSkin* AttachedSkin(IPlugBase* plug);

// Gives a gradient laid out in the built coordinates the current user scale.
void ScalePattern(cairo_pattern_t* pattern, double factor);

// Base of the maker's controls: an IControl with quick access to the graphics object and its
// skin. Construct it only after the graphics object is attached to the plug-in core.
class PWControl : public IControl {
public:
  PWControl(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
  ~PWControl() override;

protected:
  IPlugGraphics* graphics;
  EditorSkin* skin;
};
