#pragma once

#include "editor/PWControl.h"

#include <string>

// A fixed label: a text or an icon glyph in a skin font and colour, on a filled box.
class PWText : public PWControl {
public:
  PWText(IPlugBase* plug, const Rect& rect, std::string text, int fontSize,
         cairo_font_face_t* fontFace, cairo_pattern_t* background, cairo_pattern_t* textColor,
         bool leftAligned, double textOffsetY);
  ~PWText() override;

  bool Draw(cairo_t* cr) override;
  const std::string& Text() const { return text; }
  // A label never takes the mouse: a click on it goes to whatever it is drawn over.
  bool HitTest(int x, int y) const override;

private:
  std::string text;
  cairo_font_face_t* fontFace;
  cairo_text_extents_t textExtents{};
  cairo_pattern_t* textColor;
  cairo_pattern_t* background;
  bool leftAligned;
  double textOffsetY; // design units, downwards
  double fontSize;    // design units
};
