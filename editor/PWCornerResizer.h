#pragma once

#include "editor/PWControl.h"

// The grip in the lower right corner: dragging it sideways scales the editor between 1.0 and
// 1.5 times its built size, the height following the width so the proportions stay.
class PWCornerResizer : public PWControl {
public:
  static constexpr double kMinScale = 1.0;
  static constexpr double kMaxScale = 1.5;

  PWCornerResizer(IPlugBase* plug, const Rect& rect);
  ~PWCornerResizer() override;

  void MouseDown(int x, int y, const MouseModifiers& mods) override;
  void MouseDrag(int x, int y, int dX, int dY, const MouseModifiers& mods) override;
  bool Draw(cairo_t* cr) override;

private:
  int CurrentEditorWidth() const;

  int lastMouseX = 0;
  int lastMouseY = 0;
  int currentWidth; // the width the grip tracks, in pixels; may run outside the allowed range
};
