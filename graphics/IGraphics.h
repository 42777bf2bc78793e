#pragma once

// The platform-neutral heart of the editor: the ordered control list, mouse and
// key routing, parameter-to-control synchronisation, dirty tracking, and the
// editor size, frame rate and scale factors. IGraphicsWin adds the window,
// dialogs and popups; IPlugGraphics, the class a plug-in creates, paints.
//
// The plug-in core owns the attached graphics object, deletes it through the
// virtual destructor and calls only UpdateControlsFromParameter and
// RescaleControls, so the core needs no link to the graphics library. For the
// same reason every other virtual member has an inline base form here; the
// window-dependent ones do nothing until IGraphicsWin overrides them.
//
// Threads: everything runs on the ui thread except
// UpdateControlsFromParameter, which host threads call while the editor paints;
// it touches only the controls' atomic value and dirty fields.

#include "graphics/IControl.h"
#include "graphics/IHostViewContainer.h"
#include "graphics/InputTypes.h"
#include "graphics/PopupMenu.h"
#include "graphics/Rect.h"
#include "graphics/TextStyle.h"
#include "platform/window/WindowTypes.h"

#include <atomic>
#include <string>
#include <vector>

class IPlugBase;
class IPlugParameter;

class IGraphics {
public:
  using NativeWindow = korvel::window::WindowHandle;

  // Actions of PromptForFile.
  enum FileAction : int { kFileOpen = 0, kFileSave = 1, kFileFolder = 2 };
  static constexpr int kDefaultFrameRate = 40;

  IGraphics() = default;
  // A frame rate of 0 or less becomes 40 frames per second.
  IGraphics(IPlugBase* plug, int width, int height, int frameRate)
      : plug(plug), width(width), height(height),
        frameRate(frameRate > 0 ? frameRate : kDefaultFrameRate) {}
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;
  // Destroys the controls from the last index down to index 0.
  virtual ~IGraphics() {
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
      delete *it;
    controls.clear();
  }

  // ---- operations the plug-in core calls ----

  // Pushes one parameter's value into every control bound to it (SetValueFromPlugin)
  // and every control that links it (SetLinkedValueFromPlugin), without informing
  // the plug-in back. A plain value (isNormalized false) is normalized first with
  // the parameter's own mapping.
  // [any thread]
  virtual void UpdateControlsFromParameter(int paramIdx, double value, bool isNormalized) = 0;
  // Every control with a design rectangle of positive right and bottom is rescaled
  // from it (IControl::RescaleFromDesign: rect = targetRect = designRect x scale and
  // new drawing geometry, plus what the control draws beyond its layout rectangle);
  // then every control is marked dirty without informing the plug-in.
  // [ui thread]
  virtual void RescaleControls() = 0;
  // Called before the window opens on a screen, and when the host's density changes: the editor
  // takes that screen's pixel density, or the host's (SetHostDensity) when it gave one (laid out
  // and sized as an editor made on it), keeps its user scale and reports its size to the plug-in
  // core. The base form, an editor that cannot be laid out again, does nothing.
  // [ui thread]
  virtual void AdoptScreenDensity() {}

  // ---- controls ----

  // Takes ownership of `control` and returns its index. The control must already
  // know its plug-in core.
  int AttachControl(IControl* control);
  // Null for an index out of range.
  IControl* GetControl(int index) const;
  int ControlCount() const { return static_cast<int>(controls.size()); }
  void MarkAllControlsDirty();
  // Unites the rectangles of the dirty controls into `area` (pass an empty one);
  // true when at least one control was dirty, even if all of them are hidden.
  bool CollectDirtyArea(Rect& area) const;

  // ---- routing (x, y in editor pixels); true when a control received the event ----

  // The topmost control that is neither hidden nor grayed and is hit, or -1.
  int FindControlAt(int x, int y) const;
  bool HandleMouseDown(int x, int y, const MouseModifiers& mods);
  bool HandleMouseUp(int x, int y, const MouseModifiers& mods);
  bool HandleMouseDrag(int x, int y, const MouseModifiers& mods);
  bool HandleMouseDoubleClick(int x, int y, const MouseModifiers& mods);
  bool HandleMouseWheel(int x, int y, const MouseModifiers& mods, int delta);
  // Keys go to the captured control, else to the one under the mouse; never to
  // the control at index 0 (the background), so unused keys reach the host.
  bool HandleKeyDown(int x, int y, KeyCode key);
  void ReleaseMouseCapture();
  int MouseCapture() const { return mouseCapture; }

  // Opens a menu of the display texts (Enum, or Bool with display texts) or a
  // text entry box for `param` over `rect`; nothing when any argument is missing.
  void PromptForParameterValue(IControl* control, IPlugParameter* param, const Rect* rect);

  // ---- size and scale ----

  int FrameRate() const { return frameRate; }
  int Width() const { return width; }
  int Height() const { return height; }
  // The user scale on top of the DPI scale (1.0 to 1.5 from the corner resizer); the plug-in
  // reads it to save it in its state.
  // [any thread]
  double Scale() const { return scale.load(); }
  // [ui thread]
  void SetScale(double s) { scale.store(s); }
  // (horizontal + vertical pixels per inch) / 2 (integer division) / 96, at
  // least 1.0; reads the screen on every call and keeps the unclamped quotient. The host's
  // density instead, when it gave one.
  double QueryDpiScale();
  // The pixel density a host asks for (its content scale factor: 2.0 draws every pixel of the
  // design as two), used by QueryDpiScale in place of the screen's; 0 goes back to the screen's.
  // The editor takes it at the next AdoptScreenDensity.
  // [ui thread]
  void SetHostDensity(double density) { hostDensity = density; }
  double HostDensity() const { return hostDensity; }
  // The current screen's (horizontal + vertical) / 2 pixels per inch / 96,
  // unclamped; 1.0 without a window system.
  static double ScreenDpiQuotient();
  double RawDpiScale() const { return rawDpiScale; }
  Rect MakeRect(double x, double y, double w, double h) const { return {x, y, x + w, y + h}; }
  // MakeRect with every member multiplied by QueryDpiScale().
  Rect MakeScaledRect(double x, double y, double w, double h);
  // The editor size at user scale 1.0: int(QueryDpiScale() x DesignWidth()), and the same for the
  // height. 0 for an editor that was given no design size.
  int BaseWidth();
  int BaseHeight();
  // The size the plug-in's editor is designed at (user scale 1.0, 96 dpi), in logical pixels.
  double DesignWidth() const { return designWidth; }
  double DesignHeight() const { return designHeight; }

  IPlugBase* GetPlug() const { return plug; }
  // The host's view container while the editor is open in an AAX host; not owned.
  IHostViewContainer* GetViewContainer() const { return viewContainer; }
  void SetViewContainer(IHostViewContainer* container) { viewContainer = container; }
  bool CursorHidden() const { return cursorHidden; }

  // ---- drawing helpers ----

  // Sets `pattern` as source, adds the rectangle and fills it.
  static void FillRectangle(cairo_t* cr, double x, double y, double w, double h,
                            cairo_pattern_t* pattern);
  // Adds a closed rounded-rectangle sub-path: four arcs of radius r clockwise
  // from the top-right corner, joined by the sides. The caller fills or strokes.
  static void AddRoundedRectanglePath(cairo_t* cr, double x, double y, double w, double h,
                                      double radius);
  // The same for a one-pixel outline in device pixels: each edge moves to the centre of the
  // nearest whole pixel inside the rectangle, so the line covers one pixel at full strength.
  static void AddPixelAlignedRoundedRectanglePath(cairo_t* cr, double x, double y, double w,
                                                  double h, double radius);

  // ---- virtual operations with their base forms ----

  // Paints every visible control overlapping `region` on `surface` and cleans
  // every control visited; true when done.
  virtual bool PaintRegion(const Rect& region, cairo_surface_t* surface) {
    (void)region;
    (void)surface;
    return false;
  }
  virtual void CancelTextEntry() {}
  // Stores the size; IGraphicsWin adds the rescale, the report to the host and
  // the native windows.
  virtual void Resize(int w, int h) {
    width = w;
    height = h;
  }
  virtual bool IsWindowOpen() const { return GetWindow() != NativeWindow::None; }
  virtual const char* DrawingApiName() const { return ""; }
  // `type` and the result are the conventional message-box codes
  // (korvel::window::MessageBoxType, MessageBoxResult).
  virtual int ShowMessageBox(const char* text, const char* caption, int type) {
    (void)text;
    (void)caption;
    (void)type;
    return 0;
  }
  // Opens the text entry box; `param` null edits free text.
  virtual void CreateTextEntry(IControl* control, const TextStyle& style, const Rect& rect,
                               const char* initialText, IPlugParameter* param) {
    (void)control;
    (void)style;
    (void)rect;
    (void)initialText;
    (void)param;
  }
  // The control whose text entry box is open, or null.
  virtual const IControl* TextEntryControl() const { return nullptr; }
  // The menu (root or submenu) holding the chosen item, with its chosenIndex
  // set; null when nothing was chosen.
  virtual PopupMenu* ShowPopupMenu(PopupMenu& menu, const Rect& rect) {
    (void)menu;
    (void)rect;
    return nullptr;
  }
  // The host program's and the plug-in module's folders end with the path separator; the
  // desktop and application data folders are as the system names them. Empty when unknown.
  virtual void GetHostPath(std::string& path) { path.clear(); }
  virtual void GetPluginPath(std::string& path) { path.clear(); }
  virtual void GetDesktopPath(std::string& path) { path.clear(); }
  virtual void GetAppDataPath(std::string& path, bool system) {
    (void)system;
    path.clear();
  }
  virtual void GetUserAppDataPath(std::string& path) { GetAppDataPath(path, false); }
  // action: kFileOpen, kFileSave or kFileFolder; `extensions` space-separated, without dots.
  virtual void PromptForFile(std::string& fileName, int action, std::string& directory,
                             const char* extensions) {
    (void)action;
    (void)directory;
    (void)extensions;
    fileName.clear();
  }
  virtual bool PromptForColor(Color& color, const char* prompt) {
    (void)color;
    (void)prompt;
    return false;
  }
  virtual bool OpenUrl(const char* url, const char* caption, const char* confirmText,
                       const char* errorText) {
    (void)url;
    (void)caption;
    (void)confirmText;
    (void)errorText;
    return false;
  }
  // Opens the editor window as a child of `parent` and returns it (None on failure).
  virtual NativeWindow OpenWindow(NativeWindow parent) {
    (void)parent;
    return NativeWindow::None;
  }
  virtual NativeWindow GetWindow() const { return NativeWindow::None; }
  virtual void CloseWindow() {}
  virtual bool GetTextFromClipboard(std::string& text) {
    text.clear();
    return false;
  }
  virtual void HideMouseCursor() {}
  virtual void ShowMouseCursor() {}

protected:
  // The graphics core's part of a resize: store the size, rescale the controls
  // through the plug-in core and report the size to it.
  void ResizeCore(int w, int h);
  // The bodies of the two operations the plug-in core calls.
  // [any thread]
  void SyncControlsFromParameter(int paramIdx, double value, bool isNormalized);
  // [ui thread]
  void RescaleAllControls();
  void EndOpenGesture();
  // [setup thread]
  void SetDesignSize(double width, double height) {
    designWidth = width;
    designHeight = height;
  }

  std::vector<IControl*> controls; // owned; a control's index is its position
  IPlugBase* plug = nullptr;
  std::atomic<double> scale{1.0};
  double designWidth = 0.0;
  double designHeight = 0.0;
  bool cursorHidden = false;
  int hiddenCursorX = -1;
  int hiddenCursorY = -1;
  IHostViewContainer* viewContainer = nullptr;
  int width = 0;
  int height = 0;
  int frameRate = kDefaultFrameRate;
  int mouseCapture = -1;
  int mouseX = -1;
  int mouseY = -1;
  // The parameter whose gesture the last mouse-down began, -1 when none is open.
  // Mouse-ups end only that gesture, so the mouse-up that follows a double click
  // or a click the host took sends no end without a beginning.
  int gestureParam = -1;
  // The host took the press that is down: until its release (or the next press), wheel turns
  // and that release reach no control either.
  bool hostTookClick = false;
  double rawDpiScale = 0.0;
  double hostDensity = 0.0;
};
