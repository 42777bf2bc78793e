#include "editor/PWText.h"

#include <utility>

PWText::PWText(IPlugBase* plug, const Rect& rect, std::string text, int fontSize,
               cairo_font_face_t* fontFace, cairo_pattern_t* background, cairo_pattern_t* textColor,
               bool leftAligned, double textOffsetY)
    : PWControl(plug, rect), text(std::move(text)), fontFace(fontFace), textColor(textColor),
      background(background), leftAligned(leftAligned), textOffsetY(textOffsetY),
      fontSize(fontSize) {}

PWText::~PWText() = default;

bool PWText::Draw(cairo_t* cr) {
  cairo_rectangle(cr, drawLeft, drawTop, drawWidth, drawHeight);
  cairo_set_source(cr, background);
  cairo_fill(cr);

  cairo_set_font_face(cr, fontFace);
  cairo_set_font_size(cr, ScaleLength(fontSize));
  cairo_text_extents(cr, text.c_str(), &textExtents);
  cairo_set_source(cr, textColor);
  // The bearings are left out on purpose: a glyph that sits on the baseline is centred by its
  // box height, whatever its side bearing.
  const double x = leftAligned ? drawLeft : drawLeft + drawWidth / 2 - textExtents.width / 2;
  const double y = ScaleLength(textOffsetY) + drawTop + drawHeight / 2 + textExtents.height / 2;
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
  return true;
}

bool PWText::HitTest(int, int) const {
  return false;
}
