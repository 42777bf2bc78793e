#pragma once

#include "editor/PWControl.h"

#include <string>

// A rounded-rectangle button showing a text or an icon glyph, momentary or toggling. Raised
// buttons draw a drop shadow, a highlight line and sink by one unit while on; flat ones draw
// only their body and label.
class PWButton : public PWControl {
public:
  PWButton(IPlugBase* plug, const Rect& rect, int paramIdx, std::string label, int labelFontSize,
           cairo_font_face_t* fontFace, cairo_pattern_t* background, cairo_pattern_t* textColor,
           cairo_pattern_t* onTextColor, bool toggle, bool flat);
  ~PWButton() override;

  // A toggle flips on press and tells the plug-in on release, once per click; a momentary
  // button sends 1 on press and 0 on release.
  void MouseDown(int x, int y, const MouseModifiers& mods) override;
  void MouseUp(int x, int y, const MouseModifiers& mods) override;
  bool Draw(cairo_t* cr) override;

protected:
  void DrawLabel(cairo_t* cr, double x, double y);

  std::string label;
  cairo_font_face_t* fontFace;
  cairo_text_extents_t labelExtents{};
  cairo_pattern_t* textColor;
  cairo_pattern_t* background;
  cairo_pattern_t* shadow;
  cairo_pattern_t* highlight;
  cairo_pattern_t* onTextColor;
  int labelFontSize;
  bool toggle;
  bool flat;
  double textOffsetX = 0.0;
  double textOffsetY = 0.0;
};

// A raised switch on a light or a dark panel, outlined in near-black; the phase switch.
class PWFasicaButton : public PWButton {
public:
  PWFasicaButton(IPlugBase* plug, const Rect& rect, int paramIdx, std::string label,
                 int labelFontSize, cairo_font_face_t* fontFace, bool toggle, bool light);
  ~PWFasicaButton() override;

  bool Draw(cairo_t* cr) override;
  // A light panel's gradient spans the button's rectangle and is made again for the new one.
  void SetDesignRect(const Rect& design) override;

private:
  bool light;
};

// The flat power-symbol toggle of the preset bar: orange while the effect runs (value 0),
// grey while it is bypassed (value 1).
class PWPowerButton : public PWButton {
public:
  static constexpr int kLabelFontSize = 24;

  PWPowerButton(IPlugBase* plug, const Rect& rect, int paramIdx);
  ~PWPowerButton() override;
};
