#pragma once

// A deterministic window system without a display. Windows paint into cairo
// image surfaces, time moves only when AdvanceClock says so, input arrives only
// when the driver posts it, and every modal piece (popup menu, file dialog,
// colour chooser, message box) answers from a script the driver sets up
// beforehand; an unscripted modal piece is dismissed. Everything shown is
// recorded so a test can check what the user would have seen (HeadlessModals).
//
// Constructing a screen installs it as the current window system (when none is
// installed); destroying it removes it again.

#include "platform/window/HeadlessModals.h"
#include "platform/window/WindowTree.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvel::window {

struct HeadlessScreenSettings {
  int dpiX = 96;
  int dpiY = 96;
  int width = 1920;
  int height = 1080;
};

class HeadlessScreen final : public WindowTree {
public:
  explicit HeadlessScreen(const HeadlessScreenSettings& settings = {});
  ~HeadlessScreen() override;
  HeadlessScreen(const HeadlessScreen&) = delete;
  HeadlessScreen& operator=(const HeadlessScreen&) = delete;

  // ---- driver: windows and time ----

  // A plain host window: top-level when `parent` is None, else a child with
  // `style`. Key-down messages it receives are recorded in ReceivedKeys.
  WindowHandle CreateFrame(const RectI& bounds, WindowHandle parent = WindowHandle::None,
                           std::uint32_t style = WindowStyle::Visible);
  const std::vector<Key>& ReceivedKeys(WindowHandle frame) const;

  // Milliseconds since the screen was made.
  std::int64_t Now() const { return now; }
  // Moves time forward, firing due timers in time order (ties in creation
  // order) and painting every window with a pending update after each.
  void AdvanceClock(int milliseconds);
  // Period of a running timer, nullopt when it is not running.
  std::optional<int> TimerPeriod(WindowHandle window, int id) const;
  // Paints every window whose update region is not empty, as an idle message loop would.
  void PaintPending();

  // The window's client area with its visible children composed on top, as a
  // new image surface the caller destroys; nullptr for an unknown window.
  cairo_surface_t* CaptureWindow(WindowHandle window) const;
  bool WriteWindowPng(WindowHandle window, const std::string& path) const;

  // ---- driver: input ----
  // Mouse input goes to the capturing window, else to the deepest visible
  // window under the cursor; keys and characters go to the focused window.
  // Pending paints are done after each call.

  void MoveMouse(PointI screenPoint);
  void PressButton(MouseButton button);
  void ReleaseButton(MouseButton button);
  // Press, release, second press (delivered as DoubleClick when the class asks
  // for double clicks), release.
  void DoubleClickButton(MouseButton button);
  void TurnWheel(int delta);        // 120 per notch, positive away from the user
  void HoldKey(Key key, bool down); // Shift, Control and Alt change the key state
  void PressKey(Key key);           // KeyDown then KeyUp
  void TypeText(const std::string& utf8);

  // Conveniences in the client coordinates of `window`.
  void Click(WindowHandle window, PointI point, MouseButton button = MouseButton::Left);
  void DoubleClick(WindowHandle window, PointI point);
  // Press at point, move by (dx, dy) in `steps` equal steps, release.
  void Drag(WindowHandle window, PointI point, int dx, int dy, int steps = 4);
  void Wheel(WindowHandle window, PointI point, int delta);

  // ---- driver: scripts for the modal pieces, answered first in, first out ----

  void ScriptMenuChoice(std::vector<int> path) { modals.ScriptMenuChoice(std::move(path)); }
  void ScriptMenuDismiss() { modals.ScriptMenuDismiss(); }
  void ScriptFileName(std::string name) { modals.ScriptFileName(std::move(name)); }
  void ScriptFileCancel() { modals.ScriptFileCancel(); }
  void ScriptColor(Rgb color) { modals.ScriptColor(color); }
  void ScriptColorCancel() { modals.ScriptColorCancel(); }
  void ScriptMessageBoxAnswer(int result) { modals.ScriptMessageBoxAnswer(result); }
  void SetInternetConnection(bool connected) { modals.SetInternetConnection(connected); }
  void SetOpenerSucceeds(bool succeeds) { modals.SetOpenerSucceeds(succeeds); }

  // ---- driver: what was shown ----

  using ShownMenu = HeadlessModals::ShownMenu;
  using ShownFileDialog = HeadlessModals::ShownFileDialog;
  using ShownColorDialog = HeadlessModals::ShownColorDialog;
  using ShownMessageBox = HeadlessModals::ShownMessageBox;
  const std::vector<ShownMenu>& ShownMenus() const { return modals.ShownMenus(); }
  const std::vector<ShownFileDialog>& ShownFileDialogs() const { return modals.ShownFileDialogs(); }
  const std::vector<ShownColorDialog>& ShownColorDialogs() const {
    return modals.ShownColorDialogs();
  }
  const std::vector<ShownMessageBox>& ShownMessageBoxes() const {
    return modals.ShownMessageBoxes();
  }
  const std::vector<std::string>& OpenedUrls() const { return modals.OpenedUrls(); }
  int CursorShowCount() const { return cursorCount; }

  // ---- WindowSystem (the rest: WindowTree) ----
  WindowHandle CreateWindow(const WindowCreation& creation) override;
  bool DestroyWindow(WindowHandle window) override;
  bool IsWindow(WindowHandle window) const override;
  std::vector<WindowHandle> GetTopLevelWindows() const override;
  std::uint32_t GetProcessId(WindowHandle window) const override;
  RectI GetWindowRect(WindowHandle window) const override;
  bool SetWindowBounds(WindowHandle window, const RectI& bounds, std::uint32_t flags) override;
  PointI ClientToScreen(WindowHandle window, PointI point) const override;
  PointI ScreenToClient(WindowHandle window, PointI point) const override;
  std::intptr_t DefaultProcedure(WindowHandle window, Message& message) override;
  bool SetTimer(WindowHandle window, int id, int periodMs) override;
  bool KillTimer(WindowHandle window, int id) override;
  void SetCapture(WindowHandle window) override;
  void ReleaseCapture() override;
  void SetFocus(WindowHandle window) override;
  bool IsKeyDown(Key key) const override;
  int ShowCursor(bool show) override;
  PointI GetCursorPosition() const override { return cursor; }
  void SetCursorPosition(PointI screenPoint) override { cursor = screenPoint; }
  void UpdateNow(WindowHandle window) override;
  PaintSession BeginPaint(WindowHandle window) override;
  void EndPaint(WindowHandle window, PaintSession& session) override;
  std::string GetText(WindowHandle window) const override;
  void SetText(WindowHandle window, const std::string& text) override;
  void SetTextLimit(WindowHandle window, int characters) override;
  void SetSelection(WindowHandle window, int start, int end) override;
  void SetFont(WindowHandle window, const FontDescription& font) override;
  std::optional<int> TrackPopupMenu(const NativeMenu& menu, PointI screenPoint,
                                    WindowHandle owner) override {
    return modals.TrackPopupMenu(menu, screenPoint, owner);
  }
  std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) override {
    return modals.ShowFileDialog(request);
  }
  std::optional<Rgb> ShowColorDialog(const ColorDialogRequest& request) override {
    return modals.ShowColorDialog(request);
  }
  int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                     int type) override {
    return modals.ShowMessageBox(owner, text, caption, type);
  }
  std::optional<std::string> GetClipboardText() const override { return clipboard; }
  void SetClipboardText(const std::string& text) override { clipboard = text; }
  bool HasInternetConnection() const override { return modals.HasInternetConnection(); }
  bool OpenUrl(const std::string& url) override { return modals.OpenUrl(url); }
  ScreenDpi GetScreenDpi() const override { return {settings.dpiX, settings.dpiY}; }

  // Edit-box state for tests: selection as character positions.
  std::pair<int, int> GetSelection(WindowHandle window) const;

private:
  struct Window;
  struct Timer {
    int period = 0;
    std::int64_t due = 0;
  };

  Window* Find(WindowHandle window) const;
  WindowRecord* Record(WindowHandle window) const override;
  WindowRecord* OwnRecord(WindowHandle window) const override;
  bool ClassInUse(std::string_view name) const override;
  PointI ScreenOrigin(const Window& w) const;
  WindowHandle WindowAt(PointI screenPoint) const;
  WindowHandle MouseTarget() const;
  std::uint32_t CurrentKeyState() const;
  void SendMouse(MessageKind kind, MouseButton button);
  void DestroyTree(WindowHandle window);
  void PaintWindow(Window& w);
  void Compose(const Window& w, cairo_t* cr, PointI offset) const;
  static std::intptr_t FrameProcedure(WindowHandle window, Message& message);
  std::intptr_t EditDefault(Window& w, Message& message);
  void PaintEdit(Window& w);

  HeadlessScreenSettings settings;
  std::map<WindowHandle, std::unique_ptr<Window>> windows;
  std::uintptr_t nextId = 1;
  std::int64_t now = 0;
  std::uint64_t timerSequence = 0;
  PointI cursor;
  int cursorCount = 0;
  bool buttons[3] = {false, false, false};
  bool shiftDown = false, controlDown = false, altDown = false;
  std::optional<std::string> clipboard;
  HeadlessModals modals;
  std::map<std::uintptr_t, std::vector<Key>> frameKeys;
};

} // namespace korvel::window
