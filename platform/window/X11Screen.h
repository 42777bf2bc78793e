#pragma once

// The window system on an X11 display (Xlib and cairo, no toolkit). Windows are
// X windows, and their handles are their X window ids, so a host's X window is a
// valid parent and the editor's window is what a host embeds. Each window of ours
// paints into an off-screen image surface; the damaged area is copied to the X
// window when a paint ends and again on exposure, so nothing flickers and the
// pixels equal the headless screen's for the same drawing.
//
// The screen has no thread of its own: Dispatch handles the pending X events,
// fires due timers and paints what is pending; a host calls it from its idle
// callback, a program from its own loop (WaitAndDispatch). Popup menus, message
// boxes and the file-name dialog are windows of ours drawn with cairo; while one
// is open it runs a loop of its own that handles only this screen's events, and
// input to the screen's other windows is ignored until it closes.
//
// A window destroyed by someone else (a host that destroys its window, and with
// it ours, first) is noticed through DestroyNotify and forgotten after its
// procedure got Destroy; X errors on this connection are ignored, and a lost
// connection is reported (ConnectionLost) rather than ending the process
// (X11ErrorTrap).
// Everything here runs on the ui thread but what is tagged otherwise.

#include "platform/window/WindowTree.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Xlib's own names stay out of this header: its macros (None, Bool, Status)
// clash with ordinary names of ours.
struct _XDisplay;
struct _XIM;
union _XEvent;

namespace korvel::window {

class X11Clipboard;
using XId = unsigned long; // an X window, atom or cursor

class X11Screen final : public WindowTree {
public:
  // Opens `displayName` (empty: $DISPLAY) and installs the screen as the current
  // window system when none is. Null with a reason when there is no display.
  static std::unique_ptr<X11Screen> Open(const std::string& displayName, std::string& error);
  // Destroys the windows of ours that are left (foreign windows stay) and closes
  // the connection.
  ~X11Screen() override;
  X11Screen(const X11Screen&) = delete;
  X11Screen& operator=(const X11Screen&) = delete;

  // ---- driver ----

  _XDisplay* XDisplay() const { return display; }
  // The connection's file descriptor, for a program's poll loop.
  int ConnectionFd() const;
  // Handles every pending event, fires due timers and paints pending windows.
  // Never blocks.
  void Dispatch();
  // Waits for an event or the next due timer, at most `maxWaitMs`, then Dispatch.
  void WaitAndDispatch(int maxWaitMs);
  // Ends every open menu and dialog unanswered, now and until the screen closes: for a program
  // that is asked to stop; signal handlers may call it too.
  // [any thread]
  void Interrupt() { interrupted.store(true); }
  // Milliseconds until the next timer is due; -1 when none runs.
  int MillisecondsToNextTimer() const;
  // Paints every window whose update region is not empty.
  void PaintPending();
  // Waits until the server has handled every request sent so far.
  void Sync();
  // Windows of ours that exist, foreign ones not counted.
  int OwnWindowCount() const;
  // True once the connection to the server is lost (the server ended). Xlib does not end the
  // process for it; from then on Dispatch, WaitAndDispatch and painting return at once, open
  // menus and dialogs end unanswered, and what is left is for the caller to close.
  bool ConnectionLost() const;

  // ---- for the modal pieces (popup menus and dialogs) ----

  // Runs this screen's events until `finished` says so. Pointer and key input
  // reaches only `accepted` windows and their children; the set may change while
  // the loop runs.
  void RunModal(const std::vector<WindowHandle>& accepted, const std::function<bool()>& finished);
  // The same set, for the modal piece to grow (a submenu) while the loop runs.
  std::vector<WindowHandle>* ModalWindows();
  double Scale() const { return dpi.x / 96.0; }
  XId TopLevelOf(WindowHandle window) const;
  int ScreenWidth() const;
  int ScreenHeight() const;
  XId AtomNamed(const char* name) const;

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
  PointI GetCursorPosition() const override;
  void SetCursorPosition(PointI screenPoint) override;
  void UpdateNow(WindowHandle window) override;
  PaintSession BeginPaint(WindowHandle window) override;
  void EndPaint(WindowHandle window, PaintSession& session) override;
  std::string GetText(WindowHandle window) const override;
  void SetText(WindowHandle window, const std::string& text) override;
  void SetTextLimit(WindowHandle window, int characters) override;
  void SetSelection(WindowHandle window, int start, int end) override;
  void SetFont(WindowHandle window, const FontDescription& font) override;
  std::optional<int> TrackPopupMenu(const NativeMenu& menu, PointI screenPoint,
                                    WindowHandle owner) override;
  std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) override;
  std::optional<Rgb> ShowColorDialog(const ColorDialogRequest& request) override;
  int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                     int type) override;
  std::optional<std::string> GetClipboardText() const override;
  void SetClipboardText(const std::string& text) override;
  bool HasInternetConnection() const override { return true; }
  bool OpenUrl(const std::string& url) override;
  ScreenDpi GetScreenDpi() const override { return dpi; }

  // Edit-box state: the selection as sorted character positions.
  std::pair<int, int> GetSelection(WindowHandle window) const;

private:
  struct Window;
  using Clock = std::chrono::steady_clock;

  explicit X11Screen(_XDisplay* display);
  Window* Find(WindowHandle window) const;
  WindowRecord* Record(WindowHandle window) const override;
  WindowRecord* OwnRecord(WindowHandle window) const override;
  bool ClassInUse(std::string_view name) const override;
  Window* FindOwn(WindowHandle window) const;
  // A window of someone else's used as a parent: recorded so its DestroyNotify is seen.
  Window* AdoptForeign(WindowHandle window);
  void HandleEvent(_XEvent& event);
  void HandleButton(Window& w, const _XEvent& event);
  void HandleKey(Window& w, _XEvent& event);
  void HandleDestroyNotify(WindowHandle window);
  void HandleConfigure(Window& w, const _XEvent& event);
  bool AcceptsInput(WindowHandle window) const;
  // Forgets `window` and its children after sending each Destroy; destroys the X
  // window too unless the server already has.
  void DestroyTree(WindowHandle window, bool serverGone);
  void CopyToWindow(Window& w, const RectI& area);
  void ResizeBacking(Window& w, int width, int height);
  void FireDueTimers();
  void ApplyCursor(const Window& w) const;
  void ApplyInputFocus();
  static std::intptr_t ForwardToDefault(WindowHandle window, Message& message);

  _XDisplay* display = nullptr;
  int screenNumber = 0;
  XId root = 0;
  void* visual = nullptr; // Xlib's Visual
  XId colormap = 0;
  _XIM* inputMethod = nullptr;
  XId blankCursor = 0;
  ScreenDpi dpi;
  std::unique_ptr<X11Clipboard> clipboard;
  std::map<WindowHandle, std::unique_ptr<Window>> windows;
  std::uint64_t timerSequence = 0;
  int cursorCount = 0;
  unsigned modifierState = 0; // X modifier mask after the last key or pointer event
  std::vector<Key> keysDown;
  struct LastPress {
    WindowHandle window = WindowHandle::None;
    unsigned button = 0;
    unsigned long time = 0;
    PointI position;
  } lastPress;
  std::vector<std::vector<WindowHandle>*> modalStack;
  std::atomic<bool> interrupted{false};
};

} // namespace korvel::window
