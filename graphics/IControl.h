#pragma once

// The base of every editor element: its rectangles, bound parameter and
// normalized value, dirty flag and text style, and the default reactions to the
// mouse. The graphics object owns its controls; a control reaches the graphics
// object and the parameters through its plug-in core.
//
// Threads: value, defaultValue and dirty are atomic, because the plug-in core
// pushes values (SetValueFromPlugin, SetLinkedValueFromPlugin) from host threads
// while the ui thread paints and handles gestures. Everything else belongs to the
// ui thread.

#include "graphics/InputTypes.h"
#include "graphics/Rect.h"
#include "graphics/TextStyle.h"

#include <atomic>
#include <cairo/cairo.h>
#include <vector>

class IPlugBase;
class IPlugParameter;
class IGraphics;

// A further parameter a control follows, with the last normalized value pushed for it.
struct LinkedParam {
  double value = 0.0;
  int paramIdx = -1;
};

class IControl {
public:
  IControl(IPlugBase* plug, const Rect& rect, int paramIdx = -1);
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;
  virtual ~IControl();

  // Reset gesture: with alt held and a known default, restores the default and
  // tells the plug-in.
  virtual void MouseDown(int x, int y, const MouseModifiers& mods);
  virtual void MouseUp(int x, int y, const MouseModifiers& mods);
  virtual void MouseDrag(int x, int y, int dX, int dY, const MouseModifiers& mods);
  // Restores the default (when known) and tells the plug-in.
  virtual void MouseDoubleClick(int x, int y, const MouseModifiers& mods);
  // `delta` is +1 (away from the user) or -1 per wheel notch.
  virtual void MouseWheel(int x, int y, const MouseModifiers& mods, int delta);
  // True when the control took the key.
  virtual bool KeyDown(int x, int y, KeyCode key);
  virtual void MouseOver(int x, int y, const MouseModifiers& mods);
  virtual void MouseOut();
  // Draws the control on `cr` (editor pixels, no transformation); see IPlugGraphics::PaintRegion.
  virtual bool Draw(cairo_t* cr) = 0;
  // A value from the plug-in (normalized): the first one also becomes the
  // default; a changed value marks the control dirty without informing the plug-in.
  // [any thread]
  virtual void SetValueFromPlugin(double normalized);
  // A value from a gesture: when it differs, store it and tell the plug-in.
  virtual void SetValueFromUser(double normalized);
  // Free text committed in a text entry box opened without a parameter.
  virtual void SetTextFromPlugin(const char* text);
  virtual void SetHidden(bool hide);
  virtual void SetGrayed(bool gray);
  // Inside targetRect: left and top edges included, right and bottom excluded;
  // never for an empty target rectangle.
  virtual bool HitTest(int x, int y) const;
  // Clamps the value into clampLow..clampHigh, marks the control dirty and, with
  // pushToPlugin (a gesture's), sends the value to the bound parameter.
  // [any thread]
  virtual void MarkDirty(bool pushToPlugin);
  virtual void MarkClean();
  // [any thread]
  virtual bool IsDirty() const;
  // A value for linkedParams[linkedIndex]; marks dirty only when it changed.
  // [any thread]
  virtual void SetLinkedValueFromPlugin(int linkedIndex, double normalized);
  // The user scale changed: rect and targetRect become designRect x scale, with new drawing
  // geometry. Controls whose drawn area reaches beyond their layout rectangle add that again.
  virtual void RescaleFromDesign(double scale);
  // The layout placed the control anew (the editor took another pixel density): designRect, rect
  // and targetRect become `design`, as a new control's are, and controls whose patterns follow
  // their geometry make them again. The rescale to the user scale comes after.
  virtual void SetDesignRect(const Rect& design);

  // Position of the first linked entry for `paramIdx`, or -1.
  int LinkedParamIndex(int paramIdx) const;
  // Follows parameter `paramIdx` as a linked parameter.
  void AddLinkedParam(int paramIdx);
  // Opens the value prompt (menu or text entry) for the bound parameter over
  // `rect`, unless prompting is disabled or no parameter is bound.
  void PromptForValue(const Rect& rect);

  // A length in design units in editor pixels: DPI scale x user scale x length
  // (the length itself without a graphics object).
  double ScaleLength(double length) const;
  // 1 / user scale (1.0 without a graphics object); the DPI factor is not included.
  double InverseScale() const;
  // Draws (or, with pathOnly, adds to the path) `text` with its ink box centred
  // on the control, rotated by angleDegrees and lifted by ScaleLength(yOffset).
  // The measurement lands in textExtents. Invalid UTF-8 is drawn with U+FFFD.
  void DrawCenteredText(cairo_t* cr, const char* text, cairo_font_face_t* face, double size,
                        double angleDegrees, bool pathOnly, double yOffset);

  // Sets rect and recomputes the drawing geometry; targetRect and designRect stay.
  void SetRect(const Rect& r);
  // Derives drawLeft .. centerY from rect.
  void UpdateDrawGeometry();
  // The graphics object of the plug-in core, or null.
  IGraphics* GetGraphics() const;
  IPlugBase* GetPlug() const { return plug; }
  // [any thread]
  double Value() const { return value.load(); }
  // [any thread]
  double DefaultValue() const { return defaultValue.load(); }

  Rect rect;       // drawn and dirtied
  Rect targetRect; // tested by HitTest
  Rect designRect; // layout rectangle, the basis of rescaling
  TextStyle textStyle;
  IPlugBase* plug;
  std::vector<LinkedParam> linkedParams;
  int textEntryMaxLength = 7;
  int paramIdx;
  std::atomic<double> value{0.0};
  std::atomic<double> defaultValue{-1.0}; // negative: not known yet
  std::atomic<bool> dirty{true};
  double clampLow = 0.0;
  double clampHigh = 1.0;
  bool hidden = false;
  bool grayed = false;
  bool promptDisabled = true;
  double drawLeft = 0.0;
  double drawTop = 0.0;
  double drawWidth = 0.0;
  double drawHeight = 0.0;
  double centerX = 0.0; // truncated to whole pixels
  double centerY = 0.0;
  const double fullTurn = 6.283185307179586;
  cairo_text_extents_t textExtents{};
};
