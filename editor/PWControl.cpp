/*
 * Finds the graphics object through the plug-in's editor pointer. Each control looks it up once,
 * at construction, so later attachment does not update its pointers.
 */
#include "editor/PWControl.h"

#include "IPlug/IPlugBase.h"
#include "editor/EditorSkin.h"
#include "graphics/IPlugGraphics.h"

IPlugGraphics* AttachedGraphics(IPlugBase* plug) {
  return plug ? dynamic_cast<IPlugGraphics*>(plug->GetEditor()) : nullptr;
}

EditorSkin* AttachedSkin(IPlugBase* plug) {
  IPlugGraphics* graphics = AttachedGraphics(plug);
  return graphics ? graphics->Skin() : nullptr;
}

// Cairo's matrix maps drawing positions to pattern positions: with factor 0.5, y 100 samples the
// gradient at 50.
void ScalePattern(cairo_pattern_t* pattern, double factor) {
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, factor, factor);
  cairo_pattern_set_matrix(pattern, &matrix);
}

PWControl::PWControl(IPlugBase* plug, const Rect& rect, int paramIdx)
    : IControl(plug, rect, paramIdx), graphics(AttachedGraphics(plug)), skin(AttachedSkin(plug)) {}

PWControl::~PWControl() = default;
