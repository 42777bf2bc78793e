/*
 * Draws a rotary knob with cairo and turns clicks, drags and wheel steps into values, with the
 * formatted parameter shown as text. The base class sets the draw rectangle; the redraw margin,
 * radii and gradients are derived from it, and Draw paints from these, back to front. Two knobs
 * can be partners: a mouse action on one shows its read-out and hides the other's. Draw also
 * stores where the read-out lands, and the test for an open entry box reads that position.
 */
#include "editor/PWVintageKnob2.h"

#include "IPlug/IPlugBase.h"
#include "editor/EditorSkin.h"
#include "editor/PWControl.h"
#include "graphics/IPlugGraphics.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

struct ColorStop {
  double offset, r, g, b;
};

struct ColorStyle {
  ColorStop body[3];
  double cap[3];
};

// Body gradient stops and cap colour of each colour style; styles above 4 draw as style 1.
constexpr ColorStyle kColorStyles[] = {
    {{{0, 0.6, 0.6, 0.6}, {0.6, 0.015, 0.015, 0.015}, {1, 0.01, 0.01, 0.01}}, {0.627, 0.65, 0.674}},
    {{{0, 0.6, 0.6, 0.6}, {0.6, 0.3, 0.3, 0.3}, {1, 0.15, 0.15, 0.15}}, {0.627, 0.65, 0.674}},
    {{{0.2, 0.7, 0.3, 0.1}, {0.6, 0.35, 0.15, 0.05}, {0.8, 0.245, 0.105, 0.04}}, {0.7, 0.3, 0.1}},
    {{{0, 0.3, 0.6, 0.65}, {0.6, 0.05, 0.25, 0.3}, {1, 0.02, 0.12, 0.15}}, {0.3, 0.6, 0.65}},
    {{{0, 0.6, 0.6, 0.6}, {0.6, 0.3, 0.3, 0.3}, {1, 0.15, 0.15, 0.15}}, {0.7, 0.3, 0.1}},
};

const ColorStyle& StyleFor(int colorStyle) {
  return colorStyle >= 0 && colorStyle <= 4 ? kColorStyles[colorStyle] : kColorStyles[1];
}

// Only adds to the path; the caller fills or strokes it. Without the new sub-path, cairo would
// join an existing current point to the start of the arc with a line.
void Circle(cairo_t* cr, double x, double y, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * M_PI);
}

} // namespace

PWVintageKnob2::PWVintageKnob2(IPlugBase* plug, const Rect& rect, int paramIdx, std::string label,
                               bool paired, bool inner, int colorStyle, bool labelInIconFont)
    : PWKnob(plug, rect, paramIdx), paired(paired), inner(inner), labelInIconFont(labelInIconFont),
      colorStyle(colorStyle), label(std::move(label)) {
  valueFontSize = 10;
  promptDisabled = false;
  AddReadOutMargin();
  UpdateRadii();
  MakeGradients();
}

PWVintageKnob2::~PWVintageKnob2() = default;

// Gradient coordinates are those of the geometry at this moment. A changed design rectangle needs
// new patterns, while a mere rescale keeps them and Draw adapts them through ScalePattern.
void PWVintageKnob2::MakeGradients() {
  const auto vertical = [&] {
    return skin->MakeLinearGradient(drawLeft, drawTop, drawLeft, drawTop + drawHeight);
  };
  bodyGradient = vertical();
  for (const ColorStop& s : StyleFor(colorStyle).body)
    cairo_pattern_add_color_stop_rgb(bodyGradient, s.offset, s.r, s.g, s.b);
  rimGradient = vertical();
  cairo_pattern_add_color_stop_rgba(rimGradient, 0.2, 0, 0, 0, 0.6);
  cairo_pattern_add_color_stop_rgba(rimGradient, 1.0, 1, 1, 1, 0.8);
  edgeGradient = vertical();
  if (IsInnerOfPair())
    cairo_pattern_add_color_stop_rgba(edgeGradient, 0.0, 1, 1, 1, 0.8);
  else
    cairo_pattern_add_color_stop_rgba(edgeGradient, 0.3, 0.7, 0.7, 0.7, 0.8);
  cairo_pattern_add_color_stop_rgba(edgeGradient, 0.6, 0, 0, 0, 0.8);
}

// Adds to whatever rect.bottom holds, so a second call without the base class setting rect in
// between would stack another margin. Fractions are dropped: a scaled length of 7.5 adds 7.
void PWVintageKnob2::AddReadOutMargin() {
  // The read-out's descenders hang below the knob; keep them inside the redraw area. The drawing
  // geometry stays that of the knob itself, and the drag gearing counts in these taller heights.
  rect.bottom += std::trunc(ScaleLength(5));
}

void PWVintageKnob2::RescaleFromDesign(double scale) {
  PWKnob::RescaleFromDesign(scale);
  AddReadOutMargin();
}

void PWVintageKnob2::SetDesignRect(const Rect& design) {
  PWKnob::SetDesignRect(design);
  AddReadOutMargin();
  UpdateRadii();
  MakeGradients();
}

// For a drawWidth of 100 a single knob or ring gets 48 and 28.8, the inner knob of a pair 79.2 and
// about 78.4. The two radii nearly coincide there, so Draw uses other factors for that knob's
// pointer.
void PWVintageKnob2::UpdateRadii() {
  // Computed in single precision and then widened, as the knob geometry is defined.
  outerRadius = static_cast<float>(drawWidth * (IsInnerOfPair() ? 0.792 : 0.48));
  innerRadius = static_cast<float>(outerRadius * (IsInnerOfPair() ? 0.99 : 0.6));
}

void PWVintageKnob2::TakeReadOut() {
  if (!partner) return;
  valueHidden = false;
  partner->valueHidden = true;
  // Only a redraw: the partner's parameter was not touched, so nothing goes to the host.
  partner->MarkDirty(false);
}

void PWVintageKnob2::MarkDirty(bool pushToPlugin) {
  PWKnob::MarkDirty(pushToPlugin);
  // Only the flag: the ring's value may be in a gesture on the user-interface thread.
  if (IsInnerOfPair() && partner) partner->dirty.store(true);
}

// The alt and right-button branches are independent: a click with both resets the value and then
// opens the entry box. A negative defaultValue switches the reset off.
void PWVintageKnob2::MouseDown(int, int, const MouseModifiers& mods) {
  if (mods.alt && defaultValue >= 0.0) {
    value = defaultValue.load();
    MarkDirty(true);
  }
  if (mods.right) {
    textEntryMaxLength = 5;
    const char* font = skin && skin->textEntryFont ? skin->textEntryFont : "Verdana";
    std::snprintf(textStyle.font, sizeof textStyle.font, "%s", font);
    textStyle.size = static_cast<int>(ScaleLength(valueFontSize + 2));
    textStyle.style = TextStyle::kNormal;
    textStyle.align = TextStyle::kAlignCenter;
    textStyle.color = Color{255, 255, 255, 255};
    textStyle.entryBackground = Color{255, 10, 10, 10};
    textStyle.entryForeground = Color{255, 255, 255, 255};
    // Half the knob's width, centred, ending one design unit above its bottom: a 100 by 100 knob
    // at scale 1 asks for x 25 to 75 and y 84 to 99, relative to its corner.
    entryRect =
        graphics->MakeRect(drawLeft + drawWidth * 0.25, drawTop + drawHeight - ScaleLength(16),
                           drawWidth * 0.5, ScaleLength(15));
    PromptForValue(entryRect);
  }
  TakeReadOut();
}

void PWVintageKnob2::MouseDrag(int x, int y, int dX, int dY, const MouseModifiers& mods) {
  TakeReadOut();
  IKnobControl::MouseDrag(x, y, dX, dY, mods);
}

void PWVintageKnob2::MouseWheel(int, int, const MouseModifiers& mods, int delta) {
  value = value + delta * (mods.control ? 0.001 : 0.01);
  TakeReadOut();
  MarkDirty(true);
}

bool PWVintageKnob2::Draw(cairo_t* cr) {
  UpdateRadii();
  const double R = outerRadius, r = innerRadius;
  const double scale = InverseScale();
  for (cairo_pattern_t* p : {bodyGradient, rimGradient, edgeGradient})
    ScalePattern(p, scale);
  const double v = value;
  // Angle 0 points up and angles grow clockwise; the cosine is subtracted because y grows
  // downwards in cairo. The line is only added to the path, with both lengths measured from the
  // centre.
  const auto lineAt = [&](double angle, double from, double to) {
    const double s = std::sin(angle), c = std::cos(angle);
    cairo_move_to(cr, centerX + from * s, centerY - from * c);
    cairo_line_to(cr, centerX + to * s, centerY - to * c);
  };

  if (!inner) {
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    cairo_set_line_width(cr, ScaleLength(2));
    // Eleven ticks, one per tenth of the range. With r = 0.6 R here, each runs from 0.9 R to R,
    // outside the 0.8 R body.
    for (int i = 0; i <= 10; ++i) {
      lineAt(AngleFor(i * 0.1), 1.5 * r, R);
      cairo_stroke(cr);
    }
  }
  if (!IsInnerOfPair()) {
    Circle(cr, centerX, centerY + ScaleLength(12), 0.8 * R);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
    Circle(cr, centerX, centerY, 0.8 * R);
    cairo_set_source(cr, bodyGradient);
    cairo_fill_preserve(cr);
    cairo_set_source(cr, edgeGradient);
    cairo_set_line_width(cr, ScaleLength(1));
    cairo_stroke(cr);
  }
  if (paired) {
    Circle(cr, centerX, centerY, 0.635 * R);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);
  }
  if (!paired || inner) {
    const double* cap = StyleFor(colorStyle).cap;
    cairo_set_source_rgb(cr, cap[0], cap[1], cap[2]);
    DrawCenteredText(cr, EditorSkin::glyphKnobCap, skin->IconFont(),
                     (IsInnerOfPair() ? 1.2 : 0.7) * drawWidth, v * 270 + 5, true, 1.5);
    cairo_fill_preserve(cr);
    cairo_set_source(cr, edgeGradient);
    cairo_set_line_width(cr, ScaleLength((paired ? 0.01 : 0.005) * drawWidth));
    cairo_stroke(cr);
    Circle(cr, centerX, centerY, 0.425 * R);
    cairo_set_source(cr, rimGradient);
    cairo_set_line_width(cr, ScaleLength(3));
    cairo_stroke(cr);
  }

  cairo_set_source_rgb(cr, 0.99, 0.99, 0.99);
  cairo_set_line_width(cr, ScaleLength(4));
  // On the inner knob of a pair the pointer runs from about 0.45 R to 0.58 R; otherwise from 0.66
  // R to 0.8 R, the edge of the body.
  if (IsInnerOfPair())
    lineAt(AngleFor(v), 0.45 * r, 0.58 * R);
  else
    lineAt(AngleFor(v), 1.1 * r, 0.8 * R);
  cairo_stroke(cr);

  if (!inner && !label.empty()) {
    cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
    cairo_set_font_face(cr, labelInIconFont ? skin->IconFont() : skin->TextFont());
    cairo_set_font_size(cr, ScaleLength(labelFontSize));
    cairo_text_extents(cr, label.c_str(), &captionExtents);
    cairo_move_to(cr, drawLeft + ScaleLength(labelOffsetX), drawTop);
    cairo_show_text(cr, label.c_str());
  }

  if (!valueHidden) {
    const IPlugParameter* param = plug->GetParameter(paramIdx);
    valueText = param ? param->FormatValue(param->Value(), false, true) + " " + param->UnitLabel()
                      : std::string();
    cairo_set_font_face(cr, skin->TextFont());
    cairo_set_font_size(cr, ScaleLength(valueFontSize));
    cairo_set_source(cr, skin->labelText);
    cairo_text_extents(cr, valueText.c_str(), &valueExtents);
    // Subtracting the bearing centres the ink, not the advance: with width 20 and bearing 2 the
    // origin lies 12 left of centre and the ink spans 10 to either side.
    valueTextX = centerX - (valueExtents.width / 2 + valueExtents.x_bearing);
    valueTextY = drawTop + drawHeight + (inner ? ScaleLength(22) : 0.0);
    if (!EntryBoxCoversReadOut()) {
      cairo_move_to(cr, valueTextX, valueTextY);
      cairo_show_text(cr, valueText.c_str());
    }
  }
  return true;
}

bool PWVintageKnob2::EntryBoxCoversReadOut() const {
  if (!graphics || graphics->TextEntryControl() != this) return false;
  // The read-out's ink box against the box, which opens over entryRect.
  const double top = valueTextY + valueExtents.y_bearing;
  const double left = valueTextX + valueExtents.x_bearing;
  // y_bearing is negative for text above the baseline: a baseline of 100, a bearing of -8 and a
  // height of 10 give ink from 92 to 102, which overlaps a box from 84 to 99. Boxes that merely
  // touch do not count.
  return top < entryRect.bottom && top + valueExtents.height > entryRect.top &&
         left < entryRect.right && left + valueExtents.width > entryRect.left;
}
