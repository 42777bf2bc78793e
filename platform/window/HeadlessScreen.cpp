/*
 * Keeps a whole window system in memory: windows are records looked up by handle, each with its
 * own cairo image surface, and time and input move only when a caller drives them. Posted input
 * finds its target through the capture, the cursor or the focus, is delivered at once, and is
 * followed by a pass that paints the windows with an update area. A window's procedure may destroy
 * windows while it runs, so code that goes on with a window after sending a message looks it up
 * again by handle. Pictures are made on request by laying the surfaces of a window and its visible
 * children over each other.
 */
#include "platform/window/HeadlessScreen.h"

#include "platform/window/Utf8.h"
#include "platform/window/WindowRecord.h"

#include <algorithm>
#include <cassert>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace korvel::window {

namespace {

constexpr const char* kEditClass = "EDIT";
// A frame is filled grey when created and records the KeyDown messages that reach its default
// procedure.
constexpr const char* kFrameClass = "HeadlessFrame";

// A class procedure is given no screen, so it reaches one through the current window system. One
// must therefore be set whenever a window of a built-in class gets a message.
std::intptr_t ForwardToDefault(WindowHandle window, Message& message) {
  return CurrentWindowSystem()->DefaultProcedure(window, message);
}

std::uintptr_t Id(WindowHandle window) {
  return static_cast<std::uintptr_t>(window);
}

// Index into the buttons array. CurrentKeyState reads 0, 1 and 2 as left, right and middle, so
// MouseButton must keep that order.
int ButtonIndex(MouseButton button) {
  return static_cast<int>(button);
}

} // namespace

// A window's record with what this screen adds to it. It owns its surface, which is freed when the
// record leaves the map.
struct HeadlessScreen::Window : WindowRecord {
  cairo_surface_t* surface = nullptr;
  std::map<int, std::pair<Timer, std::uint64_t>> timers; // id -> timer, start order
  std::uint32_t processId = 0;
  // Edit boxes.
  std::u32string text;
  // Kept sorted, start never after end, unlike the anchor and caret of DrawnEditBox; the edit code
  // relies on this when it subtracts them.
  int selectionStart = 0;
  int selectionEnd = 0;
  int limit = 30000;
  FontDescription font;

  ~Window() {
    if (surface) cairo_surface_destroy(surface);
  }
};

HeadlessScreen::HeadlessScreen(const HeadlessScreenSettings& s) : settings(s) {
  RegisterClass({kEditClass, &ForwardToDefault, 0});
  RegisterClass({kFrameClass, &ForwardToDefault, 0});
  // The first screen becomes the current system; one made while another is current leaves that in
  // place.
  if (CurrentWindowSystem() == nullptr) SetCurrentWindowSystem(this);
}

HeadlessScreen::~HeadlessScreen() {
  // The windows are destroyed while this screen can still be current, because their Destroy
  // messages may come back to it through ForwardToDefault.
  for (WindowHandle top : GetTopLevelWindows())
    DestroyTree(top);
  if (CurrentWindowSystem() == this) SetCurrentWindowSystem(nullptr);
}

// The pointer is good until that window is destroyed. Creating or destroying other windows does
// not move it, as the map holds the records by pointer.
HeadlessScreen::Window* HeadlessScreen::Find(WindowHandle window) const {
  const auto it = windows.find(window);
  return it == windows.end() ? nullptr : it->second.get();
}

// Every window of this screen is its own.
WindowRecord* HeadlessScreen::Record(WindowHandle window) const {
  return Find(window);
}

WindowRecord* HeadlessScreen::OwnRecord(WindowHandle window) const {
  return Find(window);
}

bool HeadlessScreen::ClassInUse(std::string_view name) const {
  return std::any_of(windows.begin(), windows.end(),
                     [name](const auto& entry) { return entry.second->className == name; });
}

// ---- classes and windows ----

WindowHandle HeadlessScreen::CreateWindow(const WindowCreation& creation) {
  const auto cls = classes.find(creation.className);
  if (cls == classes.end()) return WindowHandle::None;
  std::uint32_t style = creation.style;
  // An MDI child counts as a child from here on, so it too is refused without a living parent.
  if (style & WindowStyle::MdiChild) style |= WindowStyle::Child;
  Window* parent = Find(creation.parent);
  if ((style & WindowStyle::Child) && parent == nullptr) return WindowHandle::None;
  // A window without the Child style drops the parent it was given and becomes a top-level window.
  if (!(style & WindowStyle::Child)) parent = nullptr;

  auto w = std::make_unique<Window>();
  // Handles only grow, and GetTopLevelWindows relies on this to list the newest window first.
  w->handle = static_cast<WindowHandle>(nextId++);
  w->className = cls->second.name;
  w->classStyle = cls->second.style;
  w->style = style;
  w->parent = parent ? parent->handle : WindowHandle::None;
  w->bounds = creation.bounds;
  w->procedure = cls->second.procedure;
  w->processId = static_cast<std::uint32_t>(getpid());
  // A negative size would give a cairo surface in an error state; 0 gives a valid empty one.
  w->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(0, w->bounds.Width()),
                                          std::max(0, w->bounds.Height()));
  w->text = DecodeUtf8(creation.title);
  const WindowHandle handle = w->handle;
  if (w->className == kFrameClass) {
    cairo_t* cr = cairo_create(w->surface);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  // The record must be in the map before the create message goes out, or the procedure could not
  // find its own window by handle.
  windows.emplace(handle, std::move(w));
  // The last child is the topmost: Compose draws it over the others and WindowAt tries it first.
  if (parent) parent->children.push_back(handle);
  Invalidate(handle, nullptr, true);
  return SendCreate(handle, creation);
}

bool HeadlessScreen::DestroyWindow(WindowHandle window) {
  if (!Find(window)) return false;
  DestroyTree(window);
  return true;
}

// Children go first, then the window hears Destroy while its record still exists, and only then is
// the record erased.
void HeadlessScreen::DestroyTree(WindowHandle window) {
  Window* w = Find(window);
  if (!w) return;
  // A copy, because each destroyed child removes itself from the original list.
  const std::vector<WindowHandle> children = w->children;
  for (WindowHandle child : children)
    DestroyTree(child);
  Message destroy;
  destroy.kind = MessageKind::Destroy;
  SendMessage(window, destroy);
  // The handler may have destroyed this window in the meantime, so the old pointer cannot be
  // trusted.
  w = Find(window);
  if (!w) return;
  // Capture and focus must not go on naming a window that is gone, since input is sent straight to
  // them.
  if (capture == window) capture = WindowHandle::None;
  if (focus == window) focus = WindowHandle::None;
  if (Window* parent = Find(w->parent)) {
    std::erase(parent->children, window);
  }
  // The recorded keys go with the frame, and a reference obtained from ReceivedKeys ends here.
  frameKeys.erase(Id(window));
  windows.erase(window);
}

bool HeadlessScreen::IsWindow(WindowHandle window) const {
  return Find(window) != nullptr;
}

std::vector<WindowHandle> HeadlessScreen::GetTopLevelWindows() const {
  std::vector<WindowHandle> result;
  // Walks from the highest handle down, so the newest window comes first. WindowAt takes this as
  // the order from front to back.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (it->second->parent == WindowHandle::None) result.push_back(it->second->handle);
  }
  return result;
}

std::uint32_t HeadlessScreen::GetProcessId(WindowHandle window) const {
  const Window* w = Find(window);
  return w ? w->processId : 0;
}

WindowHandle HeadlessScreen::CreateFrame(const RectI& bounds, WindowHandle parent,
                                         std::uint32_t style) {
  WindowCreation creation;
  creation.className = kFrameClass;
  creation.title = "Frame";
  creation.style = style | (parent != WindowHandle::None ? WindowStyle::Child : 0);
  creation.parent = parent;
  creation.bounds = bounds;
  return CreateWindow(creation);
}

const std::vector<Key>& HeadlessScreen::ReceivedKeys(WindowHandle frame) const {
  // A shared empty list, so that a reference can be returned for a frame that received no keys.
  static const std::vector<Key> none;
  const auto it = frameKeys.find(Id(frame));
  return it == frameKeys.end() ? none : it->second;
}

// ---- geometry ----

PointI HeadlessScreen::ScreenOrigin(const Window& w) const {
  // Bounds are relative to the parent, so the offsets add up along the chain: a child at (10, 5)
  // in a window at (100, 50) starts at (110, 55).
  PointI origin{w.bounds.left, w.bounds.top};
  for (const Window* p = Find(w.parent); p; p = Find(p->parent)) {
    origin.x += p->bounds.left;
    origin.y += p->bounds.top;
  }
  return origin;
}

RectI HeadlessScreen::GetWindowRect(WindowHandle window) const {
  const Window* w = Find(window);
  // An unknown window has an empty rectangle, which cannot be told from a window of no size at the
  // origin.
  if (!w) return {};
  const PointI o = ScreenOrigin(*w);
  return {o.x, o.y, o.x + w->bounds.Width(), o.y + w->bounds.Height()};
}

bool HeadlessScreen::SetWindowBounds(WindowHandle window, const RectI& bounds,
                                     std::uint32_t flags) {
  Window* w = Find(window);
  if (!w) return false;
  const RectI next = w->NextBounds(bounds, flags);
  // A new size needs a new surface. The old pixels are copied to its top left and a repaint is
  // requested; a mere move keeps the surface and requests none.
  if (next.Width() != w->bounds.Width() || next.Height() != w->bounds.Height()) {
    cairo_surface_t* grown = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, std::max(0, next.Width()), std::max(0, next.Height()));
    cairo_t* cr = cairo_create(grown);
    cairo_set_source_surface(cr, w->surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(w->surface);
    w->surface = grown;
    // Set before Invalidate, so the window already has its new size when its area is marked.
    w->bounds = next;
    Invalidate(window, nullptr, true);
  }
  w->bounds = next;
  return true;
}

PointI HeadlessScreen::ClientToScreen(WindowHandle window, PointI point) const {
  const Window* w = Find(window);
  if (!w) return point;
  const PointI o = ScreenOrigin(*w);
  return {point.x + o.x, point.y + o.y};
}

PointI HeadlessScreen::ScreenToClient(WindowHandle window, PointI point) const {
  const Window* w = Find(window);
  if (!w) return point;
  const PointI o = ScreenOrigin(*w);
  return {point.x - o.x, point.y - o.y};
}

// ---- user data, procedures, messages ----

std::intptr_t HeadlessScreen::DefaultProcedure(WindowHandle window, Message& message) {
  Window* w = Find(window);
  if (!w) return 0;
  // Edit boxes are handled entirely in EditDefault. A frame's key is recorded below and then still
  // gets the plain handling.
  if (w->className == kEditClass) return EditDefault(*w, message);
  if (message.kind == MessageKind::KeyDown && w->className == kFrameClass)
    frameKeys[Id(window)].push_back(message.key);
  return PlainDefault(window, message);
}

// ---- timers and time ----

bool HeadlessScreen::SetTimer(WindowHandle window, int id, int periodMs) {
  Window* w = Find(window);
  if (!w) return false;
  // At least 1, because a timer with period 0 would stay due at the same moment and AdvanceClock
  // would never finish.
  const int period = std::max(1, periodMs);
  // Setting an id again replaces its timer: the wait starts over from now and it takes a new place
  // in the start order.
  w->timers[id] = {Timer{period, now + period}, timerSequence++};
  return true;
}

bool HeadlessScreen::KillTimer(WindowHandle window, int id) {
  Window* w = Find(window);
  return w && w->timers.erase(id) > 0;
}

std::optional<int> HeadlessScreen::TimerPeriod(WindowHandle window, int id) const {
  const Window* w = Find(window);
  if (!w) return std::nullopt;
  const auto it = w->timers.find(id);
  if (it == w->timers.end()) return std::nullopt;
  return it->second.first.period;
}

// Fires the due timers one by one, setting the clock to each due time before the tick is sent.
// With timers of 30 and 50 started at 0, advancing by 100 ticks at 30, 50, 60, 90 and 100, leaving
// them due at 120 and 150. A negative step counts as 0.
void HeadlessScreen::AdvanceClock(int milliseconds) {
  const std::int64_t target = now + std::max(0, milliseconds);
  // The search starts afresh after each tick, because a handler may set or kill timers or destroy
  // windows.
  for (;;) {
    WindowHandle dueWindow = WindowHandle::None;
    int dueId = 0;
    // Only timers due up to and including target compare below this. Those due at the same moment
    // go in the order they were started.
    std::tuple<std::int64_t, std::uint64_t> best{target + 1, 0};
    for (const auto& [wid, w] : windows) {
      for (const auto& [tid, entry] : w->timers) {
        const std::tuple<std::int64_t, std::uint64_t> key{entry.first.due, entry.second};
        if (key < best) {
          best = key;
          dueWindow = w->handle;
          dueId = tid;
        }
      }
    }
    if (dueWindow == WindowHandle::None) break;
    Window* w = Find(dueWindow);
    Timer& timer = w->timers[dueId].first;
    now = timer.due;
    // Moved on before the message is sent: the handler may kill or reset this timer, after which
    // the reference must not be used.
    timer.due += timer.period;
    Message tick;
    tick.kind = MessageKind::Timer;
    tick.timerId = dueId;
    SendMessage(dueWindow, tick);
    PaintPending();
  }
  now = target;
  // Paints what is still waiting even when no timer was due.
  PaintPending();
}

// ---- input state ----

void HeadlessScreen::SetCapture(WindowHandle window) {
  // Capturing for an unknown window ends the capture instead of leaving it where it was.
  capture = IsWindow(window) ? window : WindowHandle::None;
}

void HeadlessScreen::ReleaseCapture() {
  capture = WindowHandle::None;
}

void HeadlessScreen::SetFocus(WindowHandle window) {
  MoveFocus(IsWindow(window) ? window : WindowHandle::None);
}

bool HeadlessScreen::IsKeyDown(Key key) const {
  // Only the modifiers set by HoldKey are tracked; other keys read as up, even while PressKey is
  // delivering them.
  switch (key) {
  case Key::Shift:
    return shiftDown;
  case Key::Control:
    return controlDown;
  case Key::Alt:
    return altDown;
  default:
    return false;
  }
}

int HeadlessScreen::ShowCursor(bool show) {
  // A count, not a switch: two hides need two shows to get back to the same value.
  cursorCount += show ? 1 : -1;
  return cursorCount;
}

std::uint32_t HeadlessScreen::CurrentKeyState() const {
  std::uint32_t state = 0;
  if (buttons[0]) state |= KeyState::LeftButton;
  if (buttons[1]) state |= KeyState::RightButton;
  if (buttons[2]) state |= KeyState::MiddleButton;
  if (shiftDown) state |= KeyState::Shift;
  if (controlDown) state |= KeyState::Control;
  return state;
}

// Picks the frontmost visible top-level window under the point, then goes down to the topmost
// visible child under it until none is left. A child is thus out of reach where it sticks out of
// its parent or when its parent is hidden.
WindowHandle HeadlessScreen::WindowAt(PointI p) const {
  const auto visibleAt = [&](WindowHandle h) {
    const Window* w = Find(h);
    return w && (w->style & WindowStyle::Visible) && GetWindowRect(h).Contains(p);
  };
  WindowHandle found = WindowHandle::None;
  for (WindowHandle top : GetTopLevelWindows()) {
    if (visibleAt(top)) {
      found = top;
      break;
    }
  }
  while (found != WindowHandle::None) {
    const Window* w = Find(found);
    WindowHandle deeper = WindowHandle::None;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
      if (visibleAt(*it)) {
        deeper = *it;
        break;
      }
    }
    if (deeper == WindowHandle::None) break;
    found = deeper;
  }
  return found;
}

WindowHandle HeadlessScreen::MouseTarget() const {
  // With a capture, the window under the cursor does not matter.
  return capture != WindowHandle::None ? capture : WindowAt(cursor);
}

// ---- input posting ----

void HeadlessScreen::SendMouse(MessageKind kind, MouseButton button) {
  const WindowHandle target = MouseTarget();
  if (target == WindowHandle::None) return;
  Message m;
  m.kind = kind;
  m.button = button;
  // Relative to the target, so under capture it can be negative or beyond the window's size.
  m.position = ScreenToClient(target, cursor);
  m.keyState = CurrentKeyState();
  SendMessage(target, m);
}

void HeadlessScreen::MoveMouse(PointI screenPoint) {
  cursor = screenPoint;
  // A move passes Left whatever is pressed; the buttons really held are in keyState.
  SendMouse(MessageKind::MouseMove, MouseButton::Left);
  PaintPending();
}

void HeadlessScreen::PressButton(MouseButton button) {
  // Changed before sending, so the key state of a press includes its button and that of a release,
  // below, does not.
  buttons[ButtonIndex(button)] = true;
  SendMouse(MessageKind::ButtonDown, button);
  PaintPending();
}

void HeadlessScreen::ReleaseButton(MouseButton button) {
  buttons[ButtonIndex(button)] = false;
  SendMouse(MessageKind::ButtonUp, button);
  PaintPending();
}

void HeadlessScreen::DoubleClickButton(MouseButton button) {
  PressButton(button);
  ReleaseButton(button);
  // Looked up only after the first click, which may have destroyed windows or changed the capture.
  const Window* target = Find(MouseTarget());
  const bool wantsDouble = target && (target->classStyle & ClassStyle::DoubleClicks);
  buttons[ButtonIndex(button)] = true;
  // A class that does not ask for double clicks gets a second plain press instead. The full
  // sequence is press, release, double click or press, release.
  SendMouse(wantsDouble ? MessageKind::DoubleClick : MessageKind::ButtonDown, button);
  PaintPending();
  ReleaseButton(button);
}

void HeadlessScreen::TurnWheel(int delta) {
  // The wheel goes to the window under the cursor and ignores the capture.
  const WindowHandle target = WindowAt(cursor);
  if (target != WindowHandle::None) {
    Message m;
    m.kind = MessageKind::Wheel;
    m.wheelDelta = delta;
    // Left in screen coordinates, unlike the other mouse messages, so a window can pass the
    // message on to its parent unchanged.
    m.position = cursor;
    m.keyState = CurrentKeyState();
    SendMessage(target, m);
  }
  PaintPending();
}

void HeadlessScreen::HoldKey(Key key, bool down) {
  // Only the state changes; no key message is sent. Keys other than these three are ignored.
  if (key == Key::Shift) shiftDown = down;
  if (key == Key::Control) controlDown = down;
  if (key == Key::Alt) altDown = down;
}

void HeadlessScreen::PressKey(Key key) {
  for (MessageKind kind : {MessageKind::KeyDown, MessageKind::KeyUp}) {
    // The focus is read again for the KeyUp: if the KeyDown moved it to another window, that
    // window gets the KeyUp, and if it was cleared, nobody does.
    if (focus == WindowHandle::None) break;
    Message m;
    m.kind = kind;
    m.key = key;
    SendMessage(focus, m);
  }
  PaintPending();
}

// Sends characters only, without key messages, to whichever window has the focus at each
// character; the rest is dropped once none has it.
void HeadlessScreen::TypeText(const std::string& utf8) {
  for (char32_t c : DecodeUtf8(utf8)) {
    if (focus == WindowHandle::None) break;
    Message m;
    m.kind = MessageKind::Character;
    m.character = c;
    SendMessage(focus, m);
  }
  PaintPending();
}

void HeadlessScreen::Click(WindowHandle window, PointI point, MouseButton button) {
  // The window only supplies the coordinates. The click goes to whatever MouseTarget finds there,
  // so a window lying on top receives it instead.
  MoveMouse(ClientToScreen(window, point));
  PressButton(button);
  ReleaseButton(button);
}

void HeadlessScreen::DoubleClick(WindowHandle window, PointI point) {
  MoveMouse(ClientToScreen(window, point));
  DoubleClickButton(MouseButton::Left);
}

void HeadlessScreen::Drag(WindowHandle window, PointI point, int dx, int dy, int steps) {
  // Fixed in screen coordinates once, so a window that moves during the drag does not bend the
  // path.
  const PointI start = ClientToScreen(window, point);
  MoveMouse(start);
  PressButton(MouseButton::Left);
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing makes the last step land exactly on dx and dy: dx 10 in 4 steps
    // moves to 2, 5, 7 and 10.
    MoveMouse({start.x + dx * i / steps, start.y + dy * i / steps});
  }
  ReleaseButton(MouseButton::Left);
}

void HeadlessScreen::Wheel(WindowHandle window, PointI point, int delta) {
  MoveMouse(ClientToScreen(window, point));
  TurnWheel(delta);
}

// ---- painting ----

void HeadlessScreen::UpdateNow(WindowHandle window) {
  Window* w = Find(window);
  // A window with an empty update area gets no Paint message.
  if (w && !w->update.IsEmpty()) PaintWindow(*w);
}

void HeadlessScreen::PaintWindow(Window& w) {
  Message paint;
  paint.kind = MessageKind::Paint;
  SendMessage(w.handle, paint);
}

void HeadlessScreen::PaintPending() {
  // The handles are gathered first, because painting may create or destroy windows and upset a
  // walk over the map. UpdateNow looks each one up again, skipping any that is gone or already
  // painted.
  std::vector<WindowHandle> pending;
  for (const auto& [id, w] : windows) {
    if (!w->update.IsEmpty()) pending.push_back(w->handle);
  }
  for (WindowHandle h : pending)
    UpdateNow(h);
}

PaintSession HeadlessScreen::BeginPaint(WindowHandle window) {
  Window* w = Find(window);
  if (!w) return {};
  // The update area must be read before Validate clears it. Clearing it now rather than in
  // EndPaint means that an Invalidate made during the painting leads to another paint.
  PaintSession session{w->surface, GetUpdateRect(window)};
  Validate(window, nullptr);
  return session;
}

void HeadlessScreen::EndPaint(WindowHandle, PaintSession& session) {
  // Finishes cairo's pending drawing. The surface still belongs to the window, so the session only
  // lets go of it.
  if (session.surface) cairo_surface_flush(session.surface);
  session = {};
}

// Draws a window at offset and then its visible children, later ones on top. Clips nest through
// save and restore, so a child cannot draw outside any window above it. A child at (10, 5) in a
// window drawn at (20, 20) is drawn at (30, 25).
void HeadlessScreen::Compose(const Window& w, cairo_t* cr, PointI offset) const {
  cairo_save(cr);
  cairo_rectangle(cr, offset.x, offset.y, w.bounds.Width(), w.bounds.Height());
  cairo_clip(cr);
  cairo_set_source_surface(cr, w.surface, offset.x, offset.y);
  cairo_paint(cr);
  for (WindowHandle childHandle : w.children) {
    const Window* child = Find(childHandle);
    if (child && (child->style & WindowStyle::Visible)) {
      Compose(*child, cr, {offset.x + child->bounds.left, offset.y + child->bounds.top});
    }
  }
  cairo_restore(cr);
}

// The caller owns the returned surface and must destroy it. It shows what has been painted so far,
// as no painting is started here, and the window itself is drawn even when it is hidden.
cairo_surface_t* HeadlessScreen::CaptureWindow(WindowHandle window) const {
  const Window* w = Find(window);
  if (!w) return nullptr;
  cairo_surface_t* image = cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, std::max(0, w->bounds.Width()), std::max(0, w->bounds.Height()));
  cairo_t* cr = cairo_create(image);
  Compose(*w, cr, {0, 0});
  cairo_destroy(cr);
  cairo_surface_flush(image);
  return image;
}

bool HeadlessScreen::WriteWindowPng(WindowHandle window, const std::string& path) const {
  cairo_surface_t* image = CaptureWindow(window);
  if (!image) return false;
  const bool written = cairo_surface_write_to_png(image, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(image);
  return written;
}

// ---- edit boxes ----

std::string HeadlessScreen::GetText(WindowHandle window) const {
  const Window* w = Find(window);
  // Works for other windows too, whose text is the title they were created with.
  return w ? EncodeUtf8(w->text) : std::string();
}

void HeadlessScreen::SetText(WindowHandle window, const std::string& text) {
  Window* w = Find(window);
  if (!w) return;
  // The text limit is not applied here; it only stops typed characters.
  w->text = DecodeUtf8(text);
  w->selectionStart = w->selectionEnd = static_cast<int>(w->text.size());
  Invalidate(window, nullptr, true);
}

void HeadlessScreen::SetTextLimit(WindowHandle window, int characters) {
  if (Window* w = Find(window)) w->limit = characters > 0 ? characters : 30000;
}

void HeadlessScreen::SetSelection(WindowHandle window, int start, int end) {
  Window* w = Find(window);
  if (!w) return;
  const int size = static_cast<int>(w->text.size());
  w->selectionStart = std::clamp(start, 0, size);
  w->selectionEnd = end < 0 ? size : std::clamp(end, 0, size);
  // Sorted here, so (5, 2) on 8 characters is stored as 2 to 5.
  if (w->selectionEnd < w->selectionStart) std::swap(w->selectionStart, w->selectionEnd);
  Invalidate(window, nullptr, true);
}

std::pair<int, int> HeadlessScreen::GetSelection(WindowHandle window) const {
  const Window* w = Find(window);
  return w ? std::pair{w->selectionStart, w->selectionEnd} : std::pair{0, 0};
}

void HeadlessScreen::SetFont(WindowHandle window, const FontDescription& font) {
  if (Window* w = Find(window)) {
    w->font = font;
    Invalidate(window, nullptr, true);
  }
}

std::intptr_t HeadlessScreen::EditDefault(Window& w, Message& message) {
  // Copied because the record may be destroyed while a message is being handled.
  const WindowHandle handle = w.handle;
  const int size = static_cast<int>(w.text.size());
  switch (message.kind) {
  case MessageKind::Character: {
    const char32_t c = message.character;
    if (c < 0x20 || c == 0x7F) return 0;
    // Selected characters do not count, since the new one replaces them. With limit 5 and 5
    // characters, typing is refused with no selection but accepted with 2 selected, as only 3 are
    // kept.
    const int kept = size - (w.selectionEnd - w.selectionStart);
    if (kept >= w.limit) return 0;
    w.text.replace(w.selectionStart, w.selectionEnd - w.selectionStart, 1, c);
    // Both ends move to just after the new character.
    w.selectionEnd = ++w.selectionStart;
    Invalidate(handle, nullptr, true);
    return 0;
  }
  case MessageKind::KeyDown: {
    // References into the record, so the assignments below change the stored selection directly.
    int& start = w.selectionStart;
    int& end = w.selectionEnd;
    switch (message.key) {
    case Key::Backspace:
      // With nothing selected, the range grows by one character to the left, so one erase serves
      // both cases: a caret at 3 erases 2 to 3, and a caret at 0 erases nothing.
      if (start == end && start > 0) --start;
      w.text.erase(start, end - start);
      end = start;
      break;
    case Key::Delete:
      if (start == end && end < size) ++end;
      w.text.erase(start, end - start);
      end = start;
      break;
    case Key::Left:
      // Steps by one without a selection; with one, it collapses to the left edge. Shift is not
      // looked at here.
      start = end = std::max(0, start == end ? start - 1 : start);
      break;
    case Key::Right:
      start = end = std::min(size, start == end ? end + 1 : end);
      break;
    case Key::Home:
      start = end = 0;
      break;
    case Key::End:
      start = end = size;
      break;
    default:
      // Keys the box does not use end here without a repaint and are not passed to the parent.
      return 0;
    }
    Invalidate(handle, nullptr, true);
    return 0;
  }
  case MessageKind::ButtonDown:
    SetFocus(handle);
    return 0;
  case MessageKind::Paint:
    PaintEdit(w);
    return 0;
  case MessageKind::Wheel:
    if (w.parent != WindowHandle::None) return SendMessage(w.parent, message);
    return 0;
  case MessageKind::Close:
    // The record is gone after this call, so nothing may use w any more.
    DestroyWindow(handle);
    return 0;
  default:
    return 0;
  }
}

void HeadlessScreen::PaintEdit(Window& w) {
  const WindowHandle handle = w.handle;
  Message colours;
  colours.kind = MessageKind::ColorRequest;
  colours.source = handle;
  colours.background = {255, 255, 255};
  colours.foreground = {0, 0, 0};
  // The parent may change the colours in the message; otherwise the box is black on white.
  if (w.parent != WindowHandle::None) SendMessage(w.parent, colours);
  Window* self = Find(handle); // the parent may have destroyed the box
  if (!self) return;
  PaintSession session = BeginPaint(self->handle);
  cairo_t* cr = cairo_create(session.surface);
  const auto source = [cr](Rgb c) {
    cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
  };
  source(colours.background);
  cairo_paint(cr);

  cairo_select_font_face(cr, self->font.family.c_str(),
                         self->font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         self->font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, self->font.height);
  const std::string text = EncodeUtf8(self->text);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  cairo_font_extents_t fontExtents;
  cairo_font_extents(cr, &fontExtents);
  const double width = self->bounds.Width();
  double x = 1.0;
  // With width 100 and a text advance of 40, centred text starts at 30 and right-aligned text at
  // 59. If both styles are set, right wins.
  if (self->style & WindowStyle::AlignCenter) x = (width - extents.x_advance) * 0.5;
  if (self->style & WindowStyle::AlignRight) x = width - extents.x_advance - 1.0;
  // Centres the font's ascent and descent in the box: height 20 with ascent 12 and descent 4 gives
  // a baseline at 14.
  const double baseline = (self->bounds.Height() + fontExtents.ascent - fontExtents.descent) * 0.5;

  if (self->selectionEnd > self->selectionStart) {
    const auto advanceTo = [&](int characters) {
      const std::string prefix = EncodeUtf8(std::u32string_view(self->text).substr(0, characters));
      cairo_text_extents_t e;
      cairo_text_extents(cr, prefix.c_str(), &e);
      return e.x_advance;
    };
    const double from = x + advanceTo(self->selectionStart);
    const double to = x + advanceTo(self->selectionEnd);
    source(colours.foreground);
    cairo_rectangle(cr, from, 0, to - from, self->bounds.Height());
    cairo_fill(cr);
  }
  source(colours.foreground);
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, text.c_str());
  cairo_destroy(cr);
  EndPaint(self->handle, session);
}

} // namespace korvel::window
