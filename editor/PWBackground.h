#pragma once

#include "editor/PWControl.h"

// Fills its rectangle with a skin pattern: the editor background and the preset bar's strip.
class PWBackground : public PWControl {
public:
  PWBackground(IPlugBase* plug, const Rect& rect, cairo_pattern_t* background);
  ~PWBackground() override;

  bool Draw(cairo_t* cr) override;

private:
  cairo_pattern_t* background; // the skin's
};
