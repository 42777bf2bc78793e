#pragma once

// The graphics object a plug-in creates: sized from the screen's pixel density,
// attached to its plug-in core on construction, owner of the editor skin, and
// painter of the controls through cairo.

#include "graphics/IGraphicsWin.h"

#include <memory>

class EditorSkin;

class IPlugGraphics : public IGraphicsWin {
public:
  // Size int(dpi scale x designWidth) x int(dpi scale x designHeight) at 40 frames per second,
  // the design size being the plug-in's editor at user scale 1.0 (its description's editor
  // size); attaches itself to `plug` (which then owns it and pushes every parameter's value).
  // The skin may be null (an editor without one).
  IPlugGraphics(IPlugBase* plug, std::shared_ptr<EditorSkin> skin, double designWidth,
                double designHeight);
  // Destroys the skin before the rest of the object.
  ~IPlugGraphics() override;

  // Draws every visible control whose rect overlaps `region` (right >= left,
  // left < right, bottom >= top, top < bottom), in list order, clipped to the
  // region, and marks it clean; hidden controls and controls with an empty rect
  // are cleaned too. A visible control outside the region stays dirty for the
  // next tick. Always true.
  bool PaintRegion(const Rect& region, cairo_surface_t* surface) override;

  EditorSkin* Skin() const { return skin.get(); }

  // Places every control as a new editor at `dpiScale` would place it (design rectangles and
  // what follows from them); false, changing nothing, when it does not know the control list.
  using Relayout = bool (*)(IPlugGraphics& graphics, double dpiScale);
  // Set by the editor's layout once every control is attached.
  void SetRelayout(Relayout layout) { relayout = layout; }
  // When the current screen's DPI scale differs from the one the controls were laid out at, lays
  // them out again at it; then resizes to that scale's base size times the user scale, which
  // rescales the controls and reports the size. An editor without a relayout keeps its layout
  // (and the size that goes with it).
  // [ui thread]
  void AdoptScreenDensity() override;
  // The DPI scale the controls' design rectangles were laid out at.
  double LayoutDpiScale() const { return layoutDpiScale; }

private:
  std::shared_ptr<EditorSkin> skin;
  Relayout relayout = nullptr;
  double layoutDpiScale = 1.0;
};
