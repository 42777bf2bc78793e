/*
 * Holds a control's normalized value and geometry and gives the base reactions to input. Values
 * for the bound parameter come from gestures or the plug-in core and pass through MarkDirty, which
 * clamps them, raises the dirty flag and, for gestures, sends the result to the core. A push from
 * the core passes false there, so it does not echo. The draw fields derive from rect, so rect must
 * change through SetRect to keep them in step.
 */
#include "graphics/IControl.h"

#include "IPlug/IPlugBase.h"
#include "graphics/CairoText.h"
#include "graphics/IGraphics.h"

#include <algorithm>

IControl::IControl(IPlugBase* plug, const Rect& r, int paramIdx)
    : rect(r), targetRect(r), designRect(r), plug(plug), paramIdx(paramIdx) {
  UpdateDrawGeometry();
}

IControl::~IControl() = default;

void IControl::MouseDown(int, int, const MouseModifiers& mods) {
  const double reset = defaultValue.load();
  // Zero is a valid default; a negative one means unknown and skips the reset. The reset is sent
  // even when the value already equals the default.
  if (mods.alt && reset >= 0.0) {
    value.store(reset);
    MarkDirty(true);
  }
}

void IControl::MouseUp(int, int, const MouseModifiers&) {}

void IControl::MouseDrag(int, int, int, int, const MouseModifiers&) {}

void IControl::MouseDoubleClick(int, int, const MouseModifiers&) {
  const double reset = defaultValue.load();
  if (reset >= 0.0) {
    value.store(reset);
    MarkDirty(true);
  }
}

void IControl::MouseWheel(int, int, const MouseModifiers&, int) {}

bool IControl::KeyDown(int, int, KeyCode) {
  return false;
}

void IControl::MouseOver(int, int, const MouseModifiers&) {}

void IControl::MouseOut() {}

void IControl::SetValueFromPlugin(double normalized) {
  // The first push stores the same number as value and default, so it ends at the comparison below
  // without reaching MarkDirty. With 0.5 and then 0.7, the default stays 0.5 and the second push
  // marks the control dirty.
  if (defaultValue.load() < 0.0) {
    value.store(normalized);
    defaultValue.store(normalized);
  }
  if (value.load() == normalized) return;
  value.store(normalized);
  MarkDirty(false);
}

void IControl::SetValueFromUser(double normalized) {
  if (value.load() == normalized) return;
  value.store(normalized);
  MarkDirty(true);
}

void IControl::SetTextFromPlugin(const char*) {}

void IControl::SetHidden(bool hide) {
  hidden = hide;
  MarkDirty(false);
}

void IControl::SetGrayed(bool gray) {
  grayed = gray;
  MarkDirty(false);
}

bool IControl::HitTest(int x, int y) const {
  if (targetRect.IsEmpty()) return false;
  return targetRect.left <= x && x < targetRect.right && targetRect.top <= y &&
         y < targetRect.bottom;
}

void IControl::MarkDirty(bool pushToPlugin) {
  const double v = value.load();
  // With limits 0 and 1, 1.2 becomes 1.0. The clamp comes before the send below, so the plug-in
  // gets the limited value. NaN fails both comparisons and ends as clampHigh.
  value.store(v < clampLow ? clampLow : std::min(clampHigh, v));
  dirty.store(true);
  if (pushToPlugin && plug != nullptr && paramIdx >= 0) {
    plug->SetParameterFromUi(paramIdx, value.load());
  }
}

void IControl::MarkClean() {
  dirty.store(false);
}

bool IControl::IsDirty() const {
  return dirty.load();
}

void IControl::SetLinkedValueFromPlugin(int linkedIndex, double normalized) {
  if (linkedIndex < 0 || linkedIndex >= static_cast<int>(linkedParams.size())) return;
  LinkedParam& linked = linkedParams[linkedIndex];
  if (linked.value == normalized) return;
  linked.value = normalized;
  MarkDirty(false);
}

int IControl::LinkedParamIndex(int index) const {
  for (std::size_t i = 0; i < linkedParams.size(); ++i) {
    if (linkedParams[i].paramIdx == index) return static_cast<int>(i);
  }
  return -1;
}

void IControl::AddLinkedParam(int index) {
  linkedParams.push_back({0.0, index});
}

void IControl::PromptForValue(const Rect& r) {
  if (paramIdx < 0 || promptDisabled) return;
  IGraphics* graphics = GetGraphics();
  if (graphics == nullptr) return;
  // plug cannot be null here, because GetGraphics returns null without it.
  graphics->PromptForParameterValue(this, plug->GetParameter(paramIdx), &r);
}

IGraphics* IControl::GetGraphics() const {
  return plug ? plug->GetEditor() : nullptr;
}

double IControl::ScaleLength(double length) const {
  IGraphics* graphics = GetGraphics();
  if (graphics == nullptr) return length;
  return graphics->QueryDpiScale() * graphics->Scale() * length;
}

double IControl::InverseScale() const {
  IGraphics* graphics = GetGraphics();
  return graphics ? 1.0 / graphics->Scale() : 1.0;
}

void IControl::RescaleFromDesign(double s) {
  const Rect& d = designRect;
  // Scaling starts from designRect, so repeated rescales do not compound: an edge at 100 goes to
  // 150 at scale 1.5 and back to 100 at 1.0.
  targetRect = {d.left * s, d.top * s, d.right * s, d.bottom * s};
  SetRect(targetRect);
}

void IControl::SetDesignRect(const Rect& design) {
  designRect = design;
  targetRect = design;
  SetRect(design);
}

void IControl::SetRect(const Rect& r) {
  rect = r;
  UpdateDrawGeometry();
}

void IControl::UpdateDrawGeometry() {
  drawLeft = rect.left;
  drawTop = rect.top;
  drawWidth = rect.right - rect.left;
  drawHeight = rect.bottom - rect.top;
  // The cast drops the fraction: left 10 and width 25 give 22.5, stored as 22. DrawCenteredText
  // uses the untruncated centre.
  centerX = static_cast<double>(static_cast<long long>(drawLeft + drawWidth * 0.5));
  centerY = static_cast<double>(static_cast<long long>(drawTop + drawHeight * 0.5));
}

void IControl::DrawCenteredText(cairo_t* cr, const char* text, cairo_font_face_t* face, double size,
                                double angleDegrees, bool pathOnly, double yOffset) {
  const std::string safe = CairoSafeText(text ? text : "");
  cairo_save(cr);
  cairo_translate(cr, drawLeft + drawWidth * 0.5, drawTop + drawHeight * 0.5);
  cairo_rotate(cr, angleDegrees * 0.017453292519943295);
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, size);
  cairo_text_extents(cr, safe.c_str(), &textExtents);
  // Bearings run from the text origin to the ink box. With x_bearing 1 and width 20 the origin
  // goes to -11, so the ink spans -10 to 10. Subtracting the offset lifts the text along the
  // rotated axis, since y grows downward.
  cairo_move_to(cr, -(textExtents.x_bearing + textExtents.width * 0.5),
                -(textExtents.y_bearing + textExtents.height * 0.5) - ScaleLength(yOffset));
  if (pathOnly) {
    // The path is not part of the state that cairo_restore brings back, so it remains for the
    // caller to fill or stroke.
    cairo_text_path(cr, safe.c_str());
  } else {
    cairo_show_text(cr, safe.c_str());
  }
  cairo_restore(cr);
}
