#pragma once

// The graphics object a plug-in creates: sized from the screen's pixel density,
// attached to its plug-in core on construction, owner of the editor skin, and
// painter of the controls through cairo.

#include "graphics/IGraphicsWin.h"

#include <memory>

class EditorSkin;

class IPlugGraphics : public IGraphicsWin {
public:
  // Size int(dpi scale x 740) x int(dpi scale x 190) at 40 frames per second;
  // attaches itself to `plug` (which then owns it and pushes every parameter's
  // value). The skin may be null (an editor without one).
  IPlugGraphics(IPlugBase* plug, std::shared_ptr<EditorSkin> skin);
  // Destroys the skin before the rest of the object.
  ~IPlugGraphics() override;

  // Draws every visible control whose rect overlaps `region` (right >= left,
  // left < right, bottom >= top, top < bottom), in list order, clipped to the
  // region, and marks it clean; hidden controls and controls with an empty rect
  // are cleaned too. A visible control outside the region stays dirty for the
  // next tick. Always true.
  bool PaintRegion(const Rect& region, cairo_surface_t* surface) override;

  EditorSkin* Skin() const { return skin.get(); }

private:
  std::shared_ptr<EditorSkin> skin;
};
