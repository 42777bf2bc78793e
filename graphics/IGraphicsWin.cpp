/*
 * Runs the editor window: opens it as a child of a host window, turns window messages into calls
 * on the graphics core, and repaints on a timer. WindowProcedure stores the object in the window's
 * user data on Create; later messages find it there and pass to HandleMessage, which hands mouse
 * input to HandleMouseMessage. A timer tick lets a pending text entry finish, then repaints the
 * dirty area. Editors share openWindowCount, which decides when the window class is registered and
 * unregistered, so any path that opens or loses a window must keep it in step.
 */
#include "graphics/IGraphicsWin.h"

#include "IPlug/IPlugBase.h"
#include "graphics/WindowConversions.h"

#include <utility>

namespace kw = korvel::window;

namespace {

// Process-wide, like the window class itself: editors open and close on one thread.
int openWindowCount = 0;
// Carries the frame rate from OpenWindow to the Create message, which starts the redraw timer.
int frameRateForNewWindow = IGraphics::kDefaultFrameRate;

// Key code for a keyboard key, -1 for keys controls never see.
int KeyCodeFor(kw::Key key) {
  const int k = static_cast<int>(key);
  switch (key) {
  case kw::Key::Space:
    return kKeySpace;
  case kw::Key::Up:
    return kKeyUp;
  case kw::Key::Down:
    return kKeyDown;
  case kw::Key::Left:
    return kKeyLeft;
  case kw::Key::Right:
    return kKeyRight;
  default:
    break;
  }
  // Mapped by offset, so digits, like the letters below, must be consecutive in both enumerations:
  // Digit7 lies 7 above Digit0 and gives kKeyDigit0 + 7.
  if (k >= static_cast<int>(kw::Key::Digit0) && k <= static_cast<int>(kw::Key::Digit9)) {
    return kKeyDigit0 + (k - static_cast<int>(kw::Key::Digit0));
  }
  if (k >= static_cast<int>(kw::Key::A) && k <= static_cast<int>(kw::Key::Z)) {
    return kKeyA + (k - static_cast<int>(kw::Key::A));
  }
  return -1;
}

} // namespace

IGraphicsWin::IGraphicsWin(IPlugBase* plug, int w, int h, int fps) : IGraphics(plug, w, h, fps) {}

IGraphicsWin::~IGraphicsWin() {
  CloseWindow();
}

int IGraphicsWin::TimerPeriodFor(int fps) {
  // A rate of zero or less takes the default, so nothing is divided by zero. 50 fps gives 20 ms,
  // which is kept; 60 gives 16, which becomes 15. Rates above 1000 divide to 0 and end at 15 too.
  const int period = fps > 0 ? 1000 / fps : 1000 / kDefaultFrameRate;
  return period < 20 ? 15 : period;
}

int IGraphicsWin::OpenWindowCount() {
  return openWindowCount;
}

kw::WindowSystem* IGraphicsWin::System() const {
  return kw::CurrentWindowSystem();
}

void IGraphicsWin::UpdateControlsFromParameter(int paramIdx, double value, bool isNormalized) {
  SyncControlsFromParameter(paramIdx, value, isNormalized);
}

void IGraphicsWin::RescaleControls() {
  RescaleAllControls();
}

// ---- the window ----

IGraphics::NativeWindow IGraphicsWin::OpenWindow(NativeWindow parent) {
  kw::WindowSystem* ws = System();
  if (ws == nullptr || !ws->IsWindow(parent)) return NativeWindow::None;
  kw::RectI bounds{0, 0, width, height};
  QueryDpiScale();
  parentWindow = parent;
  // Opening while already open moves the editor to the new parent at its old size and place on
  // screen. With the parent at 100,100 and the window at 110,130, the new offset is 10,30. Both
  // rectangles must be read before CloseWindow destroys the window.
  if (window != NativeWindow::None) {
    const kw::RectI parentRect = ws->GetWindowRect(parent);
    const kw::RectI own = ws->GetWindowRect(window);
    CloseWindow();
    bounds = {own.left - parentRect.left, own.top - parentRect.top, own.right - parentRect.left,
              own.bottom - parentRect.top};
  }
  // A window the host destroyed under us may have left the class registered.
  if (openWindowCount++ == 0 && !ws->IsClassRegistered(kWindowClassName)) {
    ws->RegisterClass(
        {kWindowClassName, &IGraphicsWin::WindowProcedure, kw::ClassStyle::DoubleClicks});
  }
  frameRateForNewWindow = frameRate;
  kw::WindowCreation creation;
  creation.className = kWindowClassName;
  creation.title = kWindowTitle;
  creation.style = kw::WindowStyle::Child | kw::WindowStyle::Visible;
  creation.parent = parent;
  creation.bounds = bounds;
  // WindowProcedure gets this back in the Create message. Until CreateWindow returns, window is
  // still None, so any other message arriving meanwhile goes to DefaultProcedure.
  creation.createParameter = this;
  window = ws->CreateWindow(creation);
  if (window == NativeWindow::None) {
    // Takes back the count raised above, and the class with it if no other editor is open.
    if (--openWindowCount == 0) ws->UnregisterClass(kWindowClassName);
    return NativeWindow::None;
  }
  MarkAllControlsDirty();
  return window;
}

void IGraphicsWin::ForgetWindow() {
  // The text entry box goes with the window; its text is not applied.
  textEntry.Forget();
  releaseSwallowed = false;
  window = NativeWindow::None;
  rawDpiScale = 0.0;
  // A drag cut short by the window going still ends its gesture, or the host would keep the
  // parameter touched.
  ReleaseMouseCapture();
  EndOpenGesture();
}

void IGraphicsWin::CloseWindow() {
  // Makes a second close harmless, as when the destructor runs after the window has already gone.
  if (window == NativeWindow::None) return;
  kw::WindowSystem* ws = System();
  const NativeWindow closing = window;
  // Clears window before DestroyWindow, so a Destroy message caused by that call fails the handle
  // test in WindowProcedure and the window is not counted out twice.
  ForgetWindow();
  if (ws != nullptr) ws->DestroyWindow(closing);
  if (--openWindowCount == 0 && ws != nullptr) ws->UnregisterClass(kWindowClassName);
}

std::intptr_t IGraphicsWin::WindowProcedure(NativeWindow hwnd, kw::Message& message) {
  kw::WindowSystem* ws = kw::CurrentWindowSystem();
  if (message.kind == kw::MessageKind::Create) {
    auto* self = static_cast<IGraphicsWin*>(message.createParameter);
    ws->SetUserData(hwnd, reinterpret_cast<std::intptr_t>(self));
    ws->SetTimer(hwnd, kRedrawTimerId, TimerPeriodFor(frameRateForNewWindow));
    ws->SetFocus(hwnd);
    return 0;
  }
  auto* self = reinterpret_cast<IGraphicsWin*>(ws->GetUserData(hwnd));
  // No object is stored before Create, and a window being opened or closed by us does not match;
  // both get default handling.
  if (self == nullptr || self->window != hwnd) return ws->DefaultProcedure(hwnd, message);
  if (message.kind == kw::MessageKind::Destroy) {
    // Destroyed by someone else (its host window went first): the editor is closed now.
    self->ForgetWindow();
    // The class stays registered here even at zero; the next OpenWindow checks for that.
    --openWindowCount;
    return ws->DefaultProcedure(hwnd, message);
  }
  return self->HandleMessage(message);
}

MouseModifiers IGraphicsWin::ModifiersFrom(const kw::Message& message) const {
  MouseModifiers mods;
  mods.left = (message.keyState & kw::KeyState::LeftButton) != 0;
  mods.right = (message.keyState & kw::KeyState::RightButton) != 0;
  mods.shift = (message.keyState & kw::KeyState::Shift) != 0;
  mods.control = (message.keyState & kw::KeyState::Control) != 0;
  // Mouse messages carry no alt state, so the keyboard is asked.
  mods.alt = System()->IsKeyDown(kw::Key::Alt);
  return mods;
}

std::intptr_t IGraphicsWin::HandleMessage(kw::Message& message) {
  kw::WindowSystem* ws = System();
  // Kept as a copy because a handler may close the editor and clear window, while the code after
  // it still needs the handle.
  const NativeWindow self = window;
  using kw::MessageKind;
  // While the box is in this state, paint and timer messages get default handling too, so
  // OnTimerTick does not run.
  if (textEntry.IsOpen() && textEntry.GetState() == TextEntryBox::kFocused) {
    // The box has the user's attention: a click on the editor cancels it, and the
    // editor does nothing else until the box is committed or cancelled.
    if (message.kind == MessageKind::ButtonDown && message.button != kw::MouseButton::Middle) {
      textEntry.RequestCancel();
      releaseSwallowed = true;
      return 0;
    }
    return ws->DefaultProcedure(self, message);
  }
  switch (message.kind) {
  case MessageKind::FocusGained:
  case MessageKind::FocusLost:
    return 0;
  case MessageKind::Paint: {
    const kw::RectI update = ws->GetUpdateRect(self);
    if (update.IsEmpty()) return 0;
    kw::PaintSession session = ws->BeginPaint(self);
    PaintRegion({static_cast<double>(session.update.left), static_cast<double>(session.update.top),
                 static_cast<double>(session.update.right),
                 static_cast<double>(session.update.bottom)},
                session.surface);
    ws->EndPaint(self, session);
    return 0;
  }
  case MessageKind::Close:
    CloseWindow();
    return 0;
  case MessageKind::KeyDown: {
    const int code = KeyCodeFor(message.key);
    if (code >= 0) {
      // The position comes from the cursor, since HandleKeyDown takes a point in client
      // coordinates along with the key.
      const kw::PointI p = ws->ScreenToClient(self, ws->GetCursorPosition());
      if (HandleKeyDown(p.x, p.y, static_cast<KeyCode>(code))) return 0;
    }
    [[fallthrough]];
  }
  // Key releases are never offered to the controls: they go to the host even when a control took
  // the press.
  case MessageKind::KeyUp: {
    // Keys nobody here took belong to the host.
    const NativeWindow root = ws->GetRootAncestor(self);
    // Sending to ourselves would bring the message straight back here without end.
    if (root != self && root != NativeWindow::None) {
      kw::Message forwarded = message;
      ws->SendMessage(root, forwarded);
    }
    return ws->DefaultProcedure(self, message);
  }
  case MessageKind::Timer:
    if (message.timerId == kRedrawTimerId) OnTimerTick();
    return 0;
  case MessageKind::ColorRequest:
    return textEntry.AnswerColorRequest(message);
  case MessageKind::MouseMove:
  case MessageKind::ButtonDown:
  case MessageKind::ButtonUp:
  case MessageKind::DoubleClick:
  case MessageKind::Wheel:
    return HandleMouseMessage(message);
  default:
    return ws->DefaultProcedure(self, message);
  }
}

std::intptr_t IGraphicsWin::HandleMouseMessage(kw::Message& message) {
  kw::WindowSystem* ws = System();
  const NativeWindow self = window;
  using kw::MessageKind;
  const MouseModifiers mods = ModifiersFrom(message);
  const int x = message.position.x;
  const int y = message.position.y;
  switch (message.kind) {
  case MessageKind::MouseMove:
    // A move counts as a drag only while a button is held and the capture taken by ButtonDown is
    // still ours; other moves are dropped.
    if ((message.keyState & (kw::KeyState::LeftButton | kw::KeyState::RightButton)) &&
        ws->GetCapture() == self && !textEntry.IsOpen()) {
      HandleMouseDrag(x, y, mods);
    }
    return 0;
  case MessageKind::ButtonDown:
    // Reached when the box is open but not in the kFocused state, which HandleMessage deals with
    // first. Here the press commits the text instead of cancelling it.
    if (textEntry.IsOpen()) {
      textEntry.RequestCommit();
      releaseSwallowed = true;
      return 0;
    }
    releaseSwallowed = false; // a release that went elsewhere must not cost this press its own
    ws->SetFocus(self);
    // Keeps moves and the release coming to this window when the pointer leaves it; the drag test
    // in MouseMove relies on it.
    ws->SetCapture(self);
    HandleMouseDown(x, y, mods);
    return 0;
  case MessageKind::ButtonUp:
    ws->ReleaseCapture();
    // The release of a press that only ended the text entry belongs to no control.
    if (std::exchange(releaseSwallowed, false)) return 0;
    HandleMouseUp(x, y, mods);
    return 0;
  case MessageKind::DoubleClick:
    if (message.button != kw::MouseButton::Left) return ws->DefaultProcedure(self, message);
    HandleMouseDoubleClick(x, y, mods);
    return 0;
  case MessageKind::Wheel: {
    if (textEntry.IsOpen()) {
      textEntry.RequestCancel();
      return 0;
    }
    // Wheel positions arrive in screen coordinates, unlike the other mouse messages. With the
    // client origin at 300,200, a wheel at 350,260 becomes 50,60. Only the sign of wheelDelta is
    // passed on, so the step is 1 or -1 however large the turn.
    const kw::PointI origin = ws->ClientToScreen(self, {0, 0});
    HandleMouseWheel(x - origin.x, y - origin.y, mods, message.wheelDelta > 0 ? 1 : -1);
    return 0;
  }
  default:
    return ws->DefaultProcedure(self, message);
  }
}

void IGraphicsWin::OnTimerTick() {
  if (textEntry.IsOpen() && textEntry.GetState() != TextEntryBox::kIdle) {
    textEntry.Complete();
  }
  // Tested after Complete rather than before, so a window closed during completion is not redrawn.
  if (window != NativeWindow::None) RedrawDirty();
}

void IGraphicsWin::RedrawDirty() {
  kw::WindowSystem* ws = System();
  Rect area;
  if (!CollectDirtyArea(area)) return;
  const kw::RectI dirtyArea = TruncatedRect(area);
  ws->Invalidate(window, &dirtyArea, false);
  if (textEntry.IsOpen() && textEntry.Control() != nullptr) {
    const kw::RectI box = TruncatedRect(textEntry.Control()->rect);
    // Takes the box's area back out of the region to repaint, so the editor does not draw over it.
    // This must stay between Invalidate and UpdateNow, which paints at once.
    ws->Validate(window, &box);
    ws->UpdateNow(window);
    textEntry.NoteRepainted();
  } else {
    ws->UpdateNow(window);
  }
}

void IGraphicsWin::Resize(int w, int h) {
  if (w == width && h == height) return;
  // Taken before ResizeCore, while width and height still hold the old size. Going from 400x300 to
  // 500x350 gives 100 and 50, so a 420x340 parent becomes 520x390 and keeps its margins around the
  // editor.
  const int dW = w - width;
  const int dH = h - height;
  ResizeCore(w, h);
  kw::WindowSystem* ws = System();
  if (window == NativeWindow::None || ws == nullptr) return;

  const auto isFollowedChild = [ws](NativeWindow hwnd) {
    const std::uint32_t style = ws->GetStyle(hwnd);
    return (style & kw::WindowStyle::Child) && !(style & kw::WindowStyle::MdiChild);
  };
  const auto grow = [ws, dW, dH](NativeWindow hwnd, const kw::RectI& old) {
    ws->SetWindowBounds(hwnd, {0, 0, old.Width() + dW, old.Height() + dH},
                        kw::BoundsFlags::KeepPosition);
  };
  // All rectangles are read before any window is resized. A host that adjusts its own windows in
  // response would otherwise have the difference added twice.
  const kw::RectI own = ws->GetWindowRect(window);
  NativeWindow parent = NativeWindow::None;
  NativeWindow grandparent = NativeWindow::None;
  kw::RectI parentRect, grandparentRect;
  if (isFollowedChild(window)) {
    parent = ws->GetParent(window);
    parentRect = ws->GetWindowRect(parent);
    if (isFollowedChild(parent)) {
      grandparent = ws->GetParent(parent);
      grandparentRect = ws->GetWindowRect(grandparent);
    }
  }
  grow(window, own);
  if (plug != nullptr && plug->GetPluginFormat() != 1) {
    if (parent != NativeWindow::None) grow(parent, parentRect);
    if (grandparent != NativeWindow::None) grow(grandparent, grandparentRect);
  }
  const kw::RectI whole{0, 0, width, height};
  ws->Invalidate(window, &whole, false);
  ws->UpdateNow(window);
}

void IGraphicsWin::HideMouseCursor() {
  kw::WindowSystem* ws = System();
  // Repeated calls hide the cursor once and keep the first position, so a single ShowMouseCursor
  // undoes them.
  if (cursorHidden || ws == nullptr) return;
  const kw::PointI p = ws->GetCursorPosition();
  hiddenCursorX = p.x;
  hiddenCursorY = p.y;
  ws->ShowCursor(false);
  cursorHidden = true;
}

void IGraphicsWin::ShowMouseCursor() {
  kw::WindowSystem* ws = System();
  if (!cursorHidden || ws == nullptr) return;
  // Moved back while still hidden, so the pointer reappears where it vanished without a visible
  // jump.
  ws->SetCursorPosition({hiddenCursorX, hiddenCursorY});
  ws->ShowCursor(true);
  cursorHidden = false;
}

// ---- text entry ----

void IGraphicsWin::CreateTextEntry(IControl* control, const TextStyle& style, const Rect& rect,
                                   const char* initialText, IPlugParameter* param) {
  kw::WindowSystem* ws = System();
  if (control == nullptr || textEntry.IsOpen() || window == NativeWindow::None || ws == nullptr) {
    return;
  }
  // With both factors at 1 the trim is 2; with 1.5 and 2 it is 6.
  const double heightTrim = 2.0 * QueryDpiScale() * Scale();
  textEntry.Open(*ws, window, *control, style, rect, heightTrim, initialText, param,
                 &IGraphicsWin::TextEntryProcedure);
}

void IGraphicsWin::CancelTextEntry() {
  // Only makes the request; Complete is called from OnTimerTick.
  textEntry.RequestCancel();
}

std::intptr_t IGraphicsWin::TextEntryProcedure(NativeWindow hwnd, kw::Message& message) {
  kw::WindowSystem* ws = kw::CurrentWindowSystem();
  // The box is a child of the editor window, so the object is found through the parent's user
  // data.
  auto* self = reinterpret_cast<IGraphicsWin*>(ws->GetUserData(ws->GetParent(hwnd)));
  if (self == nullptr) return ws->DefaultProcedure(hwnd, message);
  return self->textEntry.HandleMessage(hwnd, message);
}
