// X11Screen's event handling: the wait and dispatch loop, the modal loop that lets only a modal
// piece's windows take input, and X events turned into messages to our windows.

#include "platform/window/Utf8.h"
#include "platform/window/X11Clipboard.h"
#include "platform/window/X11ErrorTrap.h"
#include "platform/window/X11Input.h"
#include "platform/window/X11ScreenWindow.h"

#include <algorithm>
#include <cstdlib>
#include <poll.h>

namespace korvel::window {

namespace {

// Two presses closer than this, in milliseconds and pixels, make a double click.
constexpr unsigned long kDoubleClickMs = 500;
// The limit holds for each axis on its own and is inclusive, so a second press 4 pixels right and
// 4 down still counts.
constexpr int kDoubleClickDistance = 4;

} // namespace

// The result points at the local list of the innermost running RunModal, so it must not be kept
// once that call returns; null means no modal loop is running.
std::vector<WindowHandle>* X11Screen::ModalWindows() {
  return modalStack.empty() ? nullptr : modalStack.back();
}

// Calls nest: each works on its own copy of the accepted list, and only the innermost list counts
// until its loop ends.
void X11Screen::RunModal(const std::vector<WindowHandle>& accepted,
                         const std::function<bool()>& finished) {
  std::vector<WindowHandle> windowsOfModal = accepted;
  modalStack.push_back(&windowsOfModal);
  while (!finished() && !interrupted.load() && !ConnectionLost()) {
    // The 50 ms cap makes the loop test finished and interrupted again even when no event arrives.
    WaitAndDispatch(50);
  }
  modalStack.pop_back();
}

// Walks up the parents, so a child of an accepted window takes input too. An unknown handle is
// refused while a modal loop runs.
bool X11Screen::AcceptsInput(WindowHandle window) const {
  if (modalStack.empty()) return true;
  const std::vector<WindowHandle>& accepted = *modalStack.back();
  for (const Window* w = Find(window); w; w = Find(w->parent)) {
    if (std::find(accepted.begin(), accepted.end(), w->handle) != accepted.end()) return true;
  }
  return false;
}

// ---- events ----

void X11Screen::WaitAndDispatch(int maxWaitMs) {
  if (ConnectionLost()) return;
  // Events may already sit in Xlib's own queue, where poll on the socket would not see them.
  if (XPending(display) == 0) {
    int wait = MillisecondsToNextTimer();
    // With a limit of 50, a timer due in 10 ms gives 10, while one due in 200 ms or a negative
    // result gives 50. The wait never goes negative, which would make poll block without end.
    if (wait < 0 || wait > maxWaitMs) wait = std::max(0, maxWaitMs);
    pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
    poll(&descriptor, 1, wait);
  }
  Dispatch();
}

void X11Screen::Dispatch() {
  // XPending reads what the server has sent; the queue is drained before anything waits again.
  // A lost connection has nothing more to give, and nothing is drawn for it.
  while (!ConnectionLost() && XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    // The input method sees each event first; one it consumes, such as a key within a composed
    // character, must not be handled again.
    if (XFilterEvent(&event, 0)) continue;
    HandleEvent(event);
  }
  if (ConnectionLost()) return;
  FireDueTimers();
  PaintPending();
  XFlush(display);
}

void X11Screen::Sync() {
  if (!ConnectionLost()) XSync(display, False);
}

bool X11Screen::ConnectionLost() const {
  return X11ErrorTrap::ConnectionLost(display);
}

void X11Screen::HandleDestroyNotify(WindowHandle window) {
  Window* w = Find(window);
  // A record marked destroying is already being torn down, so its notification must not start a
  // second teardown.
  if (!w || w->destroying) return;
  DestroyTree(window, true);
}

void X11Screen::HandleEvent(XEvent& event) {
  if (clipboard->HandleEvent(event)) return;
  const WindowHandle handle = Handle(event.xany.window);
  if (event.type == DestroyNotify) {
    // The window that went away is named in xdestroywindow.window; xany.window can be its parent,
    // when the event was reported through that.
    HandleDestroyNotify(Handle(event.xdestroywindow.window));
    return;
  }
  Window* w = FindOwn(handle);
  if (!w) return;
  switch (event.type) {
  case Expose: {
    const XExposeEvent& e = event.xexpose;
    // Turns position and size into edges: x 10, y 20, width 30, height 40 becomes {10, 20, 40,
    // 60}.
    CopyToWindow(*w, {e.x, e.y, e.x + e.width, e.y + e.height});
    return;
  }
  case MapNotify:
    // X refuses the focus to a window that is not viewable, so it is applied again once the
    // focused window or one of its ancestors is mapped.
    if (AcceptsInput(focus)) {
      for (const Window* f = Find(focus); f; f = Find(f->parent)) {
        if (f->handle == handle) ApplyInputFocus();
      }
    }
    return;
  case ConfigureNotify:
    HandleConfigure(*w, event);
    return;
  case ClientMessage:
    if (static_cast<XId>(event.xclient.data.l[0]) == AtomNamed("WM_DELETE_WINDOW")) {
      Message close;
      close.kind = MessageKind::Close;
      SendMessage(handle, close);
    }
    return;
  case ButtonPress:
  case ButtonRelease:
    // Recorded before the modal check, so the modifiers stay current even when the press itself is
    // refused.
    modifierState = event.xbutton.state;
    if (AcceptsInput(handle)) HandleButton(*w, event);
    return;
  case MotionNotify: {
    modifierState = event.xmotion.state;
    if (!AcceptsInput(handle)) return;
    Message move;
    move.kind = MessageKind::MouseMove;
    move.position = {event.xmotion.x, event.xmotion.y};
    move.keyState = KeyStateFrom(event.xmotion.state);
    SendMessage(handle, move);
    return;
  }
  case KeyPress:
  case KeyRelease:
    HandleKey(*w, event);
    return;
  default:
    return;
  }
}

void X11Screen::HandleButton(Window& w, const XEvent& event) {
  const XButtonEvent& e = event.xbutton;
  const bool press = event.type == ButtonPress;
  const WindowHandle handle = w.handle;
  // X reports wheel steps as presses of buttons 4 and 5, each with a release that is dropped here.
  // Wheel positions are relative to the root window, those of the other mouse messages to the
  // receiving window.
  if (e.button == Button4 || e.button == Button5) {
    if (!press) return;
    Message wheel;
    wheel.kind = MessageKind::Wheel;
    wheel.wheelDelta = e.button == Button4 ? 120 : -120;
    wheel.position = {e.x_root, e.y_root};
    wheel.keyState = KeyStateFrom(e.state);
    SendMessage(handle, wheel);
    return;
  }
  MouseButton button = MouseButton::Left;
  if (e.button == Button2)
    button = MouseButton::Middle;
  else if (e.button == Button3)
    button = MouseButton::Right;
  else if (e.button != Button1)
    return;
  // X reports the state before the event; messages carry the state after it.
  const unsigned state =
      press ? (e.state | ButtonMask(e.button)) : (e.state & ~ButtonMask(e.button));
  Message m;
  m.button = button;
  m.position = {e.x, e.y};
  // A plain left press arrives with state 0 and is sent with Button1Mask set; its release arrives
  // with the mask and is sent without it.
  m.keyState = KeyStateFrom(state);
  if (press) {
    // After a press at time 1000 at (10, 10), one at 1500 at (14, 7) is a double click; at 1501,
    // or at x 15, it is a new first press.
    const bool doubled = (w.classStyle & ClassStyle::DoubleClicks) && lastPress.window == handle &&
                         lastPress.button == e.button &&
                         e.time - lastPress.time <= kDoubleClickMs &&
                         std::abs(lastPress.position.x - e.x) <= kDoubleClickDistance &&
                         std::abs(lastPress.position.y - e.y) <= kDoubleClickDistance;
    m.kind = doubled ? MessageKind::DoubleClick : MessageKind::ButtonDown;
    // A third press starts over.
    lastPress = doubled ? LastPress{} : LastPress{handle, e.button, e.time, {e.x, e.y}};
  } else {
    m.kind = MessageKind::ButtonUp;
  }
  SendMessage(handle, m);
}

void X11Screen::HandleKey(Window& w, XEvent& event) {
  XKeyEvent& e = event.xkey;
  const bool press = event.type == KeyPress;
  // Index 0 is the unshifted symbol, so a key keeps the same Key value whether or not Shift is
  // held.
  const Key key = KeyFromKeysym(XLookupKeysym(&e, 0));
  // The state after this key, for IsKeyDown during its messages.
  unsigned state = e.state;
  const unsigned own = key == Key::Shift     ? ShiftMask
                       : key == Key::Control ? ControlMask
                       : key == Key::Alt     ? Mod1Mask
                                             : 0;
  state = press ? (state | own) : (state & ~own);
  modifierState = state;
  if (key != Key::None) {
    // Auto-repeat sends further presses without the key going up for good; erasing first keeps one
    // entry per key.
    std::erase(keysDown, key);
    if (press) keysDown.push_back(key);
  }
  // Keys go to the focused window of ours, else to the window they arrived at.
  // While a menu holds the keyboard its window takes them, wherever the focus was.
  WindowHandle target = FindOwn(focus) ? focus : w.handle;
  if (!AcceptsInput(target)) target = w.handle;
  if (!AcceptsInput(target)) return;
  Message m;
  m.kind = press ? MessageKind::KeyDown : MessageKind::KeyUp;
  m.key = key;
  // A key with no Key value sends no key message but can still produce characters below.
  if (key != Key::None) SendMessage(target, m);
  // The handler may have destroyed the target, so from here on its record is looked up again by
  // handle.
  if (!press || !IsWindow(target)) return;

  char buffer[64];
  int length = 0;
  Window* t = FindOwn(target);
  // The context is made at the window's first key press, then kept in its record, whose destructor
  // frees it.
  if (t && inputMethod && !t->inputContext) {
    t->inputContext = XCreateIC(inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                XNClientWindow, Xid(target), XNFocusWindow, Xid(target), nullptr);
  }
  std::string typed;
  if (t && t->inputContext) {
    Status status = 0;
    KeySym sym = 0;
    length = Xutf8LookupString(t->inputContext, &e, buffer, sizeof buffer - 1, &sym, &status);
    // Only these two statuses mean the buffer holds text. On overflow the returned length is the
    // size needed, which can exceed the buffer.
    if (status == XLookupChars || status == XLookupBoth)
      typed.assign(buffer, static_cast<std::size_t>(std::max(0, length)));
  } else {
    KeySym sym = 0;
    length = XLookupString(&e, buffer, sizeof buffer - 1, &sym, nullptr);
    // Latin-1 without an input method.
    for (int i = 0; i < length; ++i)
      typed += EncodeUtf8(std::u32string(1, static_cast<unsigned char>(buffer[i])));
  }
  for (char32_t c : DecodeUtf8(typed)) {
    // Any character's handler may destroy the window, and the rest of the text is then dropped.
    if (!IsWindow(target)) break;
    Message character;
    character.kind = MessageKind::Character;
    character.character = c;
    SendMessage(target, character);
  }
}

} // namespace korvel::window
