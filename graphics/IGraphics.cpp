/*
 * Holds the editor's controls in attachment order and routes mouse and key events to them, by
 * capture first and by position otherwise. A press sets the capture and, for a parameter-bound
 * control, opens a plug-in gesture; drags follow the capture, and the release clears it and closes
 * the gesture. Host containers may claim a press first, in which case the controls see none of it.
 * The rest converts between design units and pixels, adds cairo shapes, and fans parameter values
 * and rescaling out to the controls.
 */
#include "graphics/IGraphics.h"

#include "IPlug/IPlugBase.h"
#include "IPlug/IPlugParameter.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

int IGraphics::AttachControl(IControl* control) {
  controls.push_back(control);
  return ControlCount() - 1;
}

// Returns null for an index out of range, so callers can pass an empty capture or a missed hit
// test (-1) straight in.
IControl* IGraphics::GetControl(int index) const {
  if (index < 0 || index >= ControlCount()) return nullptr;
  return controls[index];
}

void IGraphics::MarkAllControlsDirty() {
  for (IControl* control : controls)
    control->MarkDirty(false);
}

bool IGraphics::CollectDirtyArea(Rect& area) const {
  bool anyDirty = false;
  for (const IControl* control : controls) {
    if (!control->IsDirty()) continue;
    anyDirty = true;
    // Grows the caller's rectangle rather than starting afresh, so whatever it held on entry stays
    // part of the result.
    area = area.Union(control->rect);
  }
  return anyDirty;
}

int IGraphics::FindControlAt(int x, int y) const {
  // Searches backwards so that, where controls overlap, the one attached last wins. Hidden and
  // grayed controls are skipped, and the click falls through to whatever lies beneath.
  for (int i = ControlCount() - 1; i >= 0; --i) {
    const IControl* control = controls[i];
    if (!control->hidden && !control->grayed && control->HitTest(x, y)) return i;
  }
  return -1;
}

bool IGraphics::HandleMouseDown(int x, int y, const MouseModifiers& mods) {
  ReleaseMouseCapture();
  hostTookClick = false;
  const int index = FindControlAt(x, y);
  if (index < 0) return false;
  IControl* control = controls[index];
  mouseCapture = index;
  mouseX = x;
  mouseY = y;
  if (control->paramIdx >= 0) {
    if (viewContainer != nullptr) {
      std::uint32_t bits = 0;
      if (mods.shift) bits |= IHostViewContainer::kModifierShift;
      if (mods.alt) bits |= IHostViewContainer::kModifierAlt;
      if (mods.control) bits |= IHostViewContainer::kModifierControl;
      if (mods.right) bits |= IHostViewContainer::kModifierRightButton;
      std::uint32_t hostBits = 0;
      viewContainer->GetModifiers(&hostBits);
      bits |= hostBits;
      char identifier[33];
      // Host identifiers count from one: parameter index 0 is sent as "1".
      std::snprintf(identifier, sizeof identifier, "%i", control->paramIdx + 1);
      // The host took the click (automation, for example): no gesture, no MouseDown, and no
      // capture, so the drag and release that follow stay the host's as well.
      if (viewContainer->HandleParameterMouseDown(identifier, bits) == 0) {
        ReleaseMouseCapture();
        hostTookClick = true;
        return true;
      }
    }
    if (plug != nullptr) {
      // Closes a gesture whose release never arrived, so each begin is matched by an end. The new
      // gesture opens before MouseDown, because that call may already change the value, as the alt
      // reset does.
      EndOpenGesture();
      plug->BeginParameterGesture(control->paramIdx);
      gestureParam = control->paramIdx;
    }
  }
  control->MouseDown(x, y, mods);
  return true;
}

bool IGraphics::HandleMouseUp(int x, int y, const MouseModifiers& mods) {
  if (hostTookClick) {
    hostTookClick = false;
    return false;
  }
  // The captured control gets the release even when the pointer has left it; without a capture the
  // position decides.
  IControl* target = mouseCapture >= 0 ? GetControl(mouseCapture) : GetControl(FindControlAt(x, y));
  ReleaseMouseCapture();
  if (target == nullptr) {
    EndOpenGesture();
    return false;
  }
  target->MouseUp(x, y, mods);
  // Closed only after MouseUp, so a value set there still falls inside the gesture.
  EndOpenGesture();
  return true;
}

void IGraphics::EndOpenGesture() {
  if (gestureParam < 0 || plug == nullptr) return;
  plug->EndParameterGesture(gestureParam);
  gestureParam = -1;
}

bool IGraphics::HandleMouseDrag(int x, int y, const MouseModifiers& mods) {
  IControl* captured = GetControl(mouseCapture);
  if (captured == nullptr) return false;
  if (x == mouseX && y == mouseY) return false;
  // Deltas are relative to the previous event, not to the press: from (100, 50) to (103, 48) gives
  // dX 3 and dY -2.
  const int dX = x - mouseX;
  const int dY = y - mouseY;
  mouseX = x;
  mouseY = y;
  captured->MouseDrag(x, y, dX, dY, mods);
  return true;
}

bool IGraphics::HandleMouseDoubleClick(int x, int y, const MouseModifiers& mods) {
  ReleaseMouseCapture();
  IControl* control = GetControl(FindControlAt(x, y));
  if (control == nullptr) return false;
  control->MouseDoubleClick(x, y, mods);
  return true;
}

bool IGraphics::HandleMouseWheel(int x, int y, const MouseModifiers& mods, int delta) {
  if (hostTookClick) return false;
  IControl* target = mouseCapture >= 0 ? GetControl(mouseCapture) : GetControl(FindControlAt(x, y));
  if (target == nullptr) return false;
  target->MouseWheel(x, y, mods, delta);
  return true;
}

bool IGraphics::HandleKeyDown(int x, int y, KeyCode key) {
  const int index = GetControl(mouseCapture) ? mouseCapture : FindControlAt(x, y);
  if (index <= 0) return false;
  return controls[index]->KeyDown(x, y, key);
}

void IGraphics::ReleaseMouseCapture() {
  mouseCapture = -1;
  mouseX = -1;
  mouseY = -1;
}

void IGraphics::PromptForParameterValue(IControl* control, IPlugParameter* param,
                                        const Rect* rect) {
  if (control == nullptr || param == nullptr || rect == nullptr) return;
  const ParameterKind kind = param->Kind();
  // A Bool without display texts has nothing to list, so it takes the text entry below like a
  // numeric parameter.
  if (kind == ParameterKind::Enum ||
      (kind == ParameterKind::Bool && param->DisplayTextCount() >= 1)) {
    const std::string current = param->FormatValue(param->Value(), false, true);
    PopupMenu menu;
    for (int i = 0; i < param->DisplayTextCount(); ++i) {
      const std::string text = param->DisplayTextFor(i);
      menu.AddItem(text, text == current ? PopupMenuItem::kChecked : 0);
    }
    if (ShowPopupMenu(menu, *rect) != nullptr && menu.ChosenIndex() >= 0) {
      // The menu position serves as the plain parameter value: choosing the third item passes 2 to
      // ToNormalized. A dismissed menu changes nothing.
      control->SetValueFromUser(param->ToNormalized(menu.ChosenIndex()));
    }
    return;
  }
  const std::string text = param->FormatValue(param->Value(), false, false);
  CreateTextEntry(control, control->textStyle, *rect, text.c_str(), param);
}

double IGraphics::ScreenDpiQuotient() {
  korvel::window::ScreenDpi dpi;
  if (const korvel::window::WindowSystem* system = korvel::window::CurrentWindowSystem()) {
    dpi = system->GetScreenDpi();
  }
  // Averages both axes relative to 96 dpi, so 144 by 144 gives 1.5.
  return ((dpi.x + dpi.y) / 2) / 96.0;
}

double IGraphics::QueryDpiScale() {
  // A positive host density overrides the screen. The raw value is kept unclamped while callers
  // get at least 1.0: a density of 0.75 is stored as 0.75 and returned as 1.0.
  rawDpiScale = hostDensity > 0.0 ? hostDensity : ScreenDpiQuotient();
  return std::max(rawDpiScale, 1.0);
}

Rect IGraphics::MakeScaledRect(double x, double y, double w, double h) {
  const double s = QueryDpiScale();
  // Takes a size but returns edges: at scale 1.5, x 10 and width 100 become left 15 and right 165.
  return {x * s, y * s, (x + w) * s, (y + h) * s};
}

int IGraphics::BaseWidth() {
  return static_cast<int>(QueryDpiScale() * designWidth);
}

int IGraphics::BaseHeight() {
  return static_cast<int>(QueryDpiScale() * designHeight);
}

void IGraphics::FillRectangle(cairo_t* cr, double x, double y, double w, double h,
                              cairo_pattern_t* pattern) {
  cairo_set_source(cr, pattern);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

void IGraphics::AddRoundedRectanglePath(cairo_t* cr, double x, double y, double w, double h,
                                        double r) {
  const double pi = 3.14159265358979323846;
  // Starts a separate sub-path, so no line is drawn from an earlier current point to the first
  // arc. cairo_arc itself adds the straight edges between corners.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -pi / 2.0, 0.0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0.0, pi / 2.0);
  cairo_arc(cr, x + r, y + h - r, r, pi / 2.0, pi);
  cairo_arc(cr, x + r, y + r, r, pi, 3.0 * pi / 2.0);
  cairo_close_path(cr);
}

void IGraphics::AddPixelAlignedRoundedRectanglePath(cairo_t* cr, double x, double y, double w,
                                                    double h, double radius) {
  // Edges land on pixel centres, so a one-pixel stroke covers whole pixels instead of blurring
  // over two. With x 10.3 and width 20, left is 10.5 and right 29.5.
  const double left = std::round(x) + 0.5, top = std::round(y) + 0.5;
  const double right = std::round(x + w) - 0.5, bottom = std::round(y + h) - 0.5;
  AddRoundedRectanglePath(cr, left, top, right - left, bottom - top, radius);
}

void IGraphics::ResizeCore(int w, int h) {
  width = w;
  height = h;
  if (plug == nullptr) return;
  plug->RescaleControls();
  plug->ReportEditorSize(w, h);
}

void IGraphics::SyncControlsFromParameter(int paramIdx, double value, bool isNormalized) {
  // Converted once here, since controls take normalized values only; an unknown parameter leaves
  // them all untouched.
  if (!isNormalized) {
    const IPlugParameter* param = plug ? plug->GetParameter(paramIdx) : nullptr;
    if (param == nullptr) return;
    value = param->ToNormalized(value);
  }
  for (IControl* control : controls) {
    if (control->paramIdx == paramIdx) control->SetValueFromPlugin(value);
    const int linked = control->LinkedParamIndex(paramIdx);
    if (linked >= 0) control->SetLinkedValueFromPlugin(linked, value);
  }
}

void IGraphics::RescaleAllControls() {
  // RescaleFromDesign is virtual, so the loops walk a copy that stays valid if an override changes
  // the list.
  const std::vector<IControl*> snapshot = controls;
  const double s = Scale();
  for (IControl* control : snapshot) {
    const Rect& d = control->designRect;
    // Controls without a positive right and bottom design edge keep their geometry, but are still
    // repainted below.
    if (d.right > 0.0 && d.bottom > 0.0) control->RescaleFromDesign(s);
  }
  for (IControl* control : snapshot)
    control->MarkDirty(false);
}
