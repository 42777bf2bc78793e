#pragma once

#include "editor/PWControl.h"

// Fills its rectangle with a skin pattern: the editor background and the preset bar's strip.
class PWBackground : public PWControl {
public:
  PWBackground(IPlugBase* plug, const Rect& rect, cairo_pattern_t* background);
  ~PWBackground() override;

  bool Draw(cairo_t* cr) override;
  // The layout's pattern for a new geometry (a gradient spans the editor's height).
  void SetBackground(cairo_pattern_t* pattern) { background = pattern; }

private:
  cairo_pattern_t* background; // the skin's
};
