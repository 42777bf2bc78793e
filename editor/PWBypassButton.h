#pragma once

#include "editor/PWControl.h"

#include <string>

// A round lamp switch in the style of the knobs, for the band bypasses: the lamp is lit while
// the value is 1. It toggles on release; the press is IControl's (alt restores the default).
class PWBypassButton : public PWControl {
public:
  PWBypassButton(IPlugBase* plug, const Rect& rect, int paramIdx, bool showName);
  ~PWBypassButton() override;

  void MouseUp(int x, int y, const MouseModifiers& mods) override;
  bool Draw(cairo_t* cr) override;
  // Makes the ring, face and lamp gradients again from the new geometry.
  void SetDesignRect(const Rect& design) override;

  bool LampLit() const { return value >= 1.0; }

private:
  // The gradients span the button's drawn height.
  void MakeGradients();

  cairo_pattern_t* ringGradient;
  cairo_pattern_t* faceGradient;
  cairo_pattern_t* offLampGradient;
  cairo_pattern_t* onLampGradient;
  cairo_text_extents_t nameExtents{};
  double radius;
  double faceColor[3];
  bool showName;
  std::string nameText;
};
