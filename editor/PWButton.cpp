/*
 * Buttons keep their state in `value`: the mouse handlers change it, MarkDirty(true) passes it on,
 * and Draw takes the label's colour and vertical offset from it. Painting runs from back to front,
 * with shadow, body, highlight line and label, then the outline for the panel switch. The derived
 * buttons reuse the mouse handling and mainly choose colours and flags.
 */
#include "editor/PWButton.h"

#include "editor/EditorSkin.h"
#include "graphics/IPlugGraphics.h"

#include <utility>

PWButton::PWButton(IPlugBase* plug, const Rect& rect, int paramIdx, std::string label,
                   int labelFontSize, cairo_font_face_t* fontFace, cairo_pattern_t* background,
                   cairo_pattern_t* textColor, cairo_pattern_t* onTextColor, bool toggle, bool flat)
    : PWControl(plug, rect, paramIdx), label(std::move(label)), fontFace(fontFace),
      textColor(textColor), background(background), shadow(skin->buttonShadow),
      highlight(skin->buttonHighlight), onTextColor(onTextColor), labelFontSize(labelFontSize),
      toggle(toggle), flat(flat) {}

PWButton::~PWButton() = default;

// The toggle's early return skips MarkDirty, which leaves the notification to MouseUp. Any nonzero
// value counts as on, so 0.3 flips to 0.
void PWButton::MouseDown(int, int, const MouseModifiers&) {
  if (toggle) {
    value = value == 0.0 ? 1.0 : 0.0;
    return;
  }
  value = 1.0;
  MarkDirty(true);
}

void PWButton::MouseUp(int, int, const MouseModifiers&) {
  if (!toggle) value = 0.0;
  MarkDirty(true);
}

// Face and size must be set before measuring, since the extents depend on both. Text measuring 20
// by 8 and centred on (100, 50) starts at x 90 with its baseline at y 54.
void PWButton::DrawLabel(cairo_t* cr, double x, double y) {
  cairo_set_source(cr, value > 0.0 ? onTextColor : textColor);
  cairo_set_font_face(cr, fontFace);
  cairo_set_font_size(cr, ScaleLength(labelFontSize));
  cairo_text_extents(cr, label.c_str(), &labelExtents);
  cairo_move_to(cr, x - labelExtents.width / 2, y + labelExtents.height / 2);
  cairo_show_text(cr, label.c_str());
}

bool PWButton::Draw(cairo_t* cr) {
  ScalePattern(background, InverseScale());
  // One unscaled pixel plus one design unit while off, one pixel while on.
  const double press = flat ? 0.0 : ScaleLength(1 - value) + 1;
  const double radius = ScaleLength(4);
  if (!flat) {
    // The shadow is five units taller than the body and painted first, so the body hides all but a
    // strip along the bottom edge.
    graphics->AddRoundedRectanglePath(cr, drawLeft, drawTop, drawWidth, drawHeight + ScaleLength(5),
                                      radius);
    cairo_set_source(cr, shadow);
    cairo_fill(cr);
  }
  graphics->AddRoundedRectanglePath(cr, drawLeft, drawTop, drawWidth, drawHeight, radius);
  cairo_set_source(cr, background);
  cairo_fill(cr);
  if (!flat) {
    const double k = ScaleLength(2.5);
    cairo_set_source(cr, highlight);
    cairo_set_line_width(cr, ScaleLength(1));
    cairo_move_to(cr, drawLeft + k, drawTop + k + press);
    cairo_line_to(cr, drawLeft + drawWidth - k, drawTop + k + press);
    cairo_stroke(cr);
  }
  DrawLabel(cr, ScaleLength(textOffsetX) + drawLeft + drawWidth / 2,
            ScaleLength(textOffsetY) + drawTop + drawHeight / 2 + press);
  return true;
}

namespace {

// With a rectangle from y 118 to 142, the blend runs from 122.8 to 137.2; above and below that the
// end colours continue flat.
cairo_pattern_t* LightPanel(EditorSkin* skin, const Rect& rect) {
  cairo_pattern_t* gradient = skin->MakeLinearGradient(rect.left, rect.top, rect.left, rect.bottom);
  cairo_pattern_add_color_stop_rgb(gradient, 0.2, 0.89, 0.86, 0.84);
  cairo_pattern_add_color_stop_rgb(gradient, 0.8, 0.7, 0.69, 0.67);
  return gradient;
}

} // namespace

// The base arguments are evaluated before the `skin` member exists, hence the AttachedSkin calls;
// the body can use `skin` because the base is complete by then.
PWFasicaButton::PWFasicaButton(IPlugBase* plug, const Rect& rect, int paramIdx, std::string label,
                               int labelFontSize, cairo_font_face_t* fontFace, bool toggle,
                               bool light)
    : PWButton(plug, rect, paramIdx, std::move(label), labelFontSize, fontFace,
               light ? LightPanel(AttachedSkin(plug), rect)
                     : AttachedSkin(plug)->FasciaGradient(190),
               light ? AttachedSkin(plug)->darkText : AttachedSkin(plug)->labelText,
               AttachedSkin(plug)->accent, toggle, false),
      light(light) {
  highlight = light ? skin->white : skin->steel;
}

void PWFasicaButton::SetDesignRect(const Rect& design) {
  PWButton::SetDesignRect(design);
  if (light) background = LightPanel(skin, design);
}

PWFasicaButton::~PWFasicaButton() = default;

// The outline comes after the base drawing so that the body cannot cover its inner half: the
// two-unit stroke is centred on the body's edge.
bool PWFasicaButton::Draw(cairo_t* cr) {
  PWButton::Draw(cr);
  graphics->AddRoundedRectanglePath(cr, drawLeft, drawTop, drawWidth, drawHeight, ScaleLength(4));
  cairo_set_source(cr, skin->nearBlack);
  cairo_set_line_width(cr, ScaleLength(2));
  cairo_stroke(cr);
  return true;
}

// Accent is passed as the colour for value 0 and grey as the one for value 1, the reverse of the
// panel switch, where accent marks value 1.
PWPowerButton::PWPowerButton(IPlugBase* plug, const Rect& rect, int paramIdx)
    : PWButton(plug, rect, paramIdx, EditorSkin::glyphPower, kLabelFontSize,
               AttachedSkin(plug)->IconFont(), AttachedSkin(plug)->transparent,
               AttachedSkin(plug)->accent, AttachedSkin(plug)->midGrey, true, true) {
  highlight = skin->transparent;
}

PWPowerButton::~PWPowerButton() = default;
