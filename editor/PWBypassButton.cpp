/*
 * Draws a lamp switch as stacked circles, all sized from one radius, and flips its value on mouse
 * release. The gradients are built from the geometry at construction and again whenever the design
 * rectangle changes; Draw only rescales them, picks the lit or unlit lamp from the value and, if
 * asked, writes the parameter's name underneath.
 */
#include "editor/PWBypassButton.h"

#include "IPlug/IPlugBase.h"
#include "editor/EditorSkin.h"

#include <cctype>
#include <cmath>

namespace {

// Without the new sub-path, cairo_arc would add a straight line from any current point to the
// start of the circle.
void Circle(cairo_t* cr, double x, double y, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * M_PI);
}

} // namespace

PWBypassButton::PWBypassButton(IPlugBase* plug, const Rect& rect, int paramIdx, bool showName)
    : PWControl(plug, rect, paramIdx),
      radius(drawWidth * 0.29), faceColor{skin->baseColor.r, skin->baseColor.g, skin->baseColor.b},
      showName(showName) {
  MakeGradients();
}

PWBypassButton::~PWBypassButton() = default;

void PWBypassButton::SetDesignRect(const Rect& design) {
  // The base goes first because MakeGradients reads the rectangle that this call updates.
  PWControl::SetDesignRect(design);
  MakeGradients();
}

void PWBypassButton::MakeGradients() {
  const auto vertical = [&] {
    return skin->MakeLinearGradient(drawLeft, drawTop, drawLeft, drawTop + drawHeight);
  };
  ringGradient = vertical();
  cairo_pattern_add_color_stop_rgba(ringGradient, 0.3, 0, 0, 0, 0.3);
  cairo_pattern_add_color_stop_rgba(ringGradient, 0.8, 0.8, 0.8, 0.8, 0.25);
  // Cairo orders stops by offset, so the face runs from bright at 0.2 to dark at 0.7. A base
  // component of 0.5 becomes 0.65 and then 0.3; results above 1 are clamped.
  faceGradient = vertical();
  cairo_pattern_add_color_stop_rgb(faceGradient, 0.7, faceColor[0] * 0.6, faceColor[1] * 0.6,
                                   faceColor[2] * 0.6);
  cairo_pattern_add_color_stop_rgb(faceGradient, 0.2, faceColor[0] * 1.3, faceColor[1] * 1.3,
                                   faceColor[2] * 1.3);
  offLampGradient = vertical();
  cairo_pattern_add_color_stop_rgb(offLampGradient, 0.4, 0.6, 0.3, 0.1);
  cairo_pattern_add_color_stop_rgb(offLampGradient, 1.0, 0.2, 0.2, 0.2);
  onLampGradient = vertical();
  cairo_pattern_add_color_stop_rgb(onLampGradient, 0.4, 1.0, 0.3, 0.1);
  cairo_pattern_add_color_stop_rgb(onLampGradient, 1.0, 0.1, 0.05, 0.05);
}

void PWBypassButton::MouseUp(int, int, const MouseModifiers&) {
  value = value > 0.0 ? 0.0 : 1.0;
  MarkDirty(true);
}

bool PWBypassButton::Draw(cairo_t* cr) {
  // Follows the drawn width, which changes with the zoom; a width of 32 gives a radius of 9.28.
  radius = drawWidth * 0.29;
  const double scale = InverseScale();
  for (cairo_pattern_t* p : {ringGradient, faceGradient, offLampGradient, onLampGradient})
    ScalePattern(p, scale);

  Circle(cr, centerX, centerY, radius);
  cairo_set_source(cr, ringGradient);
  cairo_fill(cr);

  Circle(cr, centerX, centerY, 0.85 * radius);
  cairo_set_source(cr, faceGradient);
  // Keeps the path so that the same circle can be stroked as the rim.
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.18, 0.18, 0.18);
  cairo_set_line_width(cr, ScaleLength(1));
  cairo_stroke(cr);

  Circle(cr, centerX, centerY, 0.4 * radius);
  cairo_set_source(cr, LampLit() ? onLampGradient : offLampGradient);
  cairo_fill(cr);

  // This translucent ring overlaps the lamp's edge: at radius 9.28 and unit scale it covers 2.68
  // to 5.68 from the centre, while the lamp ends at 3.71.
  Circle(cr, centerX, centerY, 0.45 * radius);
  cairo_set_source(cr, ringGradient);
  cairo_set_line_width(cr, ScaleLength(3));
  cairo_stroke(cr);

  if (showName) {
    const IPlugParameter* param = plug->GetParameter(paramIdx);
    nameText = param ? param->Name() : "";
    // The cast to unsigned char matters because toupper is undefined for negative char values
    // other than EOF.
    for (char& c : nameText)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    cairo_set_source(cr, skin->labelText);
    cairo_set_font_face(cr, skin->TextFont());
    cairo_set_font_size(cr, ScaleLength(10));
    cairo_text_extents(cr, nameText.c_str(), &nameExtents);
    // Including the bearing centres the visible ink: with width 30 and bearing 2, the text starts
    // 17 left of centre.
    cairo_move_to(cr, centerX - (nameExtents.width / 2 + nameExtents.x_bearing),
                  drawTop + drawHeight + ScaleLength(10));
    cairo_show_text(cr, nameText.c_str());
  }
  return true;
}
