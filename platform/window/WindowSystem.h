#pragma once

// The window system the editor runs on. One implementation is current per
// process (like a desktop's window server); code above this folder reaches it
// only through this interface, so a new backend slots in beside the headless one.
// Every operation runs on the ui thread.

#include "platform/window/ModalTypes.h"
#include "platform/window/WindowTypes.h"

#include <array>
#include <cairo.h>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::window {

struct ScreenDpi {
  int x = 96;
  int y = 96;
};

// What BeginPaint hands out: a cairo surface covering the window's client area
// (origin at its top-left) and the bounding box of the region to repaint.
struct PaintSession {
  cairo_surface_t* surface = nullptr;
  RectI update;
};

// Flags of SetWindowBounds.
namespace BoundsFlags {
constexpr std::uint32_t KeepPosition = 1u << 0;
constexpr std::uint32_t KeepSize = 1u << 1;
} // namespace BoundsFlags

class WindowSystem {
public:
  virtual ~WindowSystem() = default;

  // Window classes, by name. Registering a taken name fails; unregistering fails
  // while windows of the class exist.
  virtual bool RegisterClass(const WindowClass& windowClass) = 0;
  virtual bool UnregisterClass(std::string_view name) = 0;
  virtual bool IsClassRegistered(std::string_view name) const = 0;

  // Windows. CreateWindow returns None when the class is unknown or a child has
  // no valid parent. DestroyWindow destroys the children first.
  virtual WindowHandle CreateWindow(const WindowCreation& creation) = 0;
  virtual bool DestroyWindow(WindowHandle window) = 0;
  virtual bool IsWindow(WindowHandle window) const = 0;
  virtual WindowHandle GetParent(WindowHandle window) const = 0;
  virtual WindowHandle GetRootAncestor(WindowHandle window) const = 0;
  // The child windows, bottom to top.
  virtual std::vector<WindowHandle> GetChildren(WindowHandle window) const = 0;
  virtual std::vector<WindowHandle> GetTopLevelWindows() const = 0;
  virtual std::uint32_t GetStyle(WindowHandle window) const = 0;
  virtual std::string GetClassName(WindowHandle window) const = 0;
  virtual std::uint32_t GetProcessId(WindowHandle window) const = 0;

  // Geometry. GetWindowRect is the outer rectangle in screen coordinates;
  // SetWindowBounds takes a position relative to the parent's client area.
  virtual RectI GetWindowRect(WindowHandle window) const = 0;
  virtual bool SetWindowBounds(WindowHandle window, const RectI& bounds, std::uint32_t flags) = 0;
  virtual PointI ClientToScreen(WindowHandle window, PointI point) const = 0;
  virtual PointI ScreenToClient(WindowHandle window, PointI point) const = 0;

  // Per-window user data and replaceable procedures.
  virtual std::intptr_t GetUserData(WindowHandle window) const = 0;
  virtual void SetUserData(WindowHandle window, std::intptr_t data) = 0;
  virtual WindowProcedure GetProcedure(WindowHandle window) const = 0;
  // Returns the procedure it replaced (nullptr for an unknown window).
  virtual WindowProcedure SetProcedure(WindowHandle window, WindowProcedure procedure) = 0;

  // Runs the window's procedure with `message` now; 0 for an unknown window.
  virtual std::intptr_t SendMessage(WindowHandle window, Message& message) = 0;
  // What happens to a message nobody handles (the class's own behaviour for the
  // built-in classes, for example the edit box's).
  virtual std::intptr_t DefaultProcedure(WindowHandle window, Message& message) = 0;

  // Timers: a Timer message with `id` every `periodMs` milliseconds. Setting an
  // existing id restarts it with the new period.
  virtual bool SetTimer(WindowHandle window, int id, int periodMs) = 0;
  virtual bool KillTimer(WindowHandle window, int id) = 0;

  // Mouse capture, keyboard focus and keyboard state.
  virtual void SetCapture(WindowHandle window) = 0;
  virtual void ReleaseCapture() = 0;
  virtual WindowHandle GetCapture() const = 0;
  virtual void SetFocus(WindowHandle window) = 0;
  virtual WindowHandle GetFocus() const = 0;
  virtual bool IsKeyDown(Key key) const = 0;

  // The cursor: ShowCursor raises (true) or lowers the show count and returns
  // the new count; the cursor is visible while the count is 0 or more.
  virtual int ShowCursor(bool show) = 0;
  virtual PointI GetCursorPosition() const = 0;
  virtual void SetCursorPosition(PointI screenPoint) = 0;

  // Painting. A null rectangle means the whole client area.
  virtual void Invalidate(WindowHandle window, const RectI* rect, bool erase) = 0;
  virtual void Validate(WindowHandle window, const RectI* rect) = 0;
  virtual RectI GetUpdateRect(WindowHandle window) const = 0;
  // Sends Paint at once when the update region is not empty.
  virtual void UpdateNow(WindowHandle window) = 0;
  virtual PaintSession BeginPaint(WindowHandle window) = 0;
  virtual void EndPaint(WindowHandle window, PaintSession& session) = 0;

  // Edit boxes (class "EDIT"). The text is UTF-8; limits and selections count
  // characters (code points).
  virtual std::string GetText(WindowHandle window) const = 0;
  virtual void SetText(WindowHandle window, const std::string& text) = 0;
  virtual void SetTextLimit(WindowHandle window, int characters) = 0;
  virtual void SetSelection(WindowHandle window, int start, int end) = 0; // end -1: to the end
  virtual void SetFont(WindowHandle window, const FontDescription& font) = 0;

  // Modal pieces. Each returns once the user has answered; nullopt means cancelled.
  virtual std::optional<int> TrackPopupMenu(const NativeMenu& menu, PointI screenPoint,
                                            WindowHandle owner) = 0;
  virtual std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) = 0;
  virtual std::optional<Rgb> ShowColorDialog(const ColorDialogRequest& request) = 0;
  virtual int ShowMessageBox(WindowHandle owner, const std::string& text,
                             const std::string& caption, int type) = 0;

  virtual std::optional<std::string> GetClipboardText() const = 0;
  virtual void SetClipboardText(const std::string& text) = 0;

  virtual bool HasInternetConnection() const = 0;
  // Hands `url` to the desktop's opener; true when the opener was started.
  virtual bool OpenUrl(const std::string& url) = 0;

  virtual ScreenDpi GetScreenDpi() const = 0;
};

// The process's current window system, or nullptr when none is installed.
WindowSystem* CurrentWindowSystem();
// Installs `system` as current (nullptr removes it) and returns the previous one.
WindowSystem* SetCurrentWindowSystem(WindowSystem* system);

} // namespace korvel::window
