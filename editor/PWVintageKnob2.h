#pragma once

#include "editor/PWKnob.h"

#include <string>

// The editor's vector-drawn vintage knob: scale ticks, shaded body, a rotating knurled cap from
// the icon font, a pointer, an optional caption and a value read-out. Two knobs at one centre
// form a concentric pair (outer ring and inner cap, each bound to its own parameter); the pair
// shows one read-out, the one of the knob touched last.
class PWVintageKnob2 : public PWKnob {
public:
  PWVintageKnob2(IPlugBase* plug, const Rect& rect, int paramIdx, std::string label, bool paired,
                 bool inner, int colorStyle, bool labelInIconFont);
  ~PWVintageKnob2() override;

  // Alt resets to the default, the right button opens a five-character entry box; either way
  // the read-out moves to this knob.
  void MouseDown(int x, int y, const MouseModifiers& mods) override;
  void MouseDrag(int x, int y, int dX, int dY, const MouseModifiers& mods) override;
  void MouseWheel(int x, int y, const MouseModifiers& mods, int delta) override;
  bool Draw(cairo_t* cr) override;
  // Keeps the read-out margin below the knob at the new scale.
  void RescaleFromDesign(double scale) override;
  // Makes the shading gradients again from the new geometry.
  void SetDesignRect(const Rect& design) override;
  // The inner knob of a pair draws its read-out below its own rectangle, on the ring's baseline,
  // so marking it dirty marks the ring dirty too. Any thread, like IControl::MarkDirty.
  void MarkDirty(bool pushToPlugin) override;

  void SetValueHidden(bool hidden) { valueHidden = hidden; }
  void SetLabelOffsetX(double offset) { labelOffsetX = offset; }
  void SetLabelFontSize(double size) { labelFontSize = static_cast<int>(size); }
  void SetPartner(PWVintageKnob2* other) { partner = other; }

  bool ValueHidden() const { return valueHidden; }
  PWVintageKnob2* Partner() const { return partner; }
  const Rect& EntryRect() const { return entryRect; }
  // Where the read-out was drawn last (its baseline origin).
  double ValueTextX() const { return valueTextX; }
  double ValueTextY() const { return valueTextY; }
  // Pointer angle for a value, radians clockwise from twelve o'clock.
  double AngleFor(double v) const { return minAngle + (maxAngle - minAngle) * v; }

private:
  void TakeReadOut();
  void AddReadOutMargin();
  // While this knob's entry box is open over its read-out, the read-out is left out: the two
  // would show through each other.
  bool EntryBoxCoversReadOut() const;
  void UpdateRadii();
  // The body, rim and edge gradients span the knob's drawn height.
  void MakeGradients();
  bool IsInnerOfPair() const { return paired && inner; }

  PWVintageKnob2* partner = nullptr;
  bool valueHidden = false;
  cairo_pattern_t* bodyGradient;
  cairo_pattern_t* rimGradient;
  cairo_pattern_t* edgeGradient;
  cairo_text_extents_t captionExtents{};
  cairo_text_extents_t valueExtents{};
  double valueTextX = 0.0;
  double valueTextY = 0.0;
  double labelOffsetX = 10.0;
  bool paired;
  bool inner;
  bool labelInIconFont;
  int labelFontSize = 10;
  int colorStyle;
  std::string label;
  std::string valueText;
};
