#include "platform/window/X11Screen.h"

#include "platform/window/DesktopOpener.h"
#include "platform/window/DrawnEditBox.h"
#include "platform/window/Utf8.h"
#include "platform/window/X11Clipboard.h"
#include "platform/window/X11Dialog.h"
#include "platform/window/X11ErrorTrap.h"
#include "platform/window/X11PopupMenu.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cairo-xlib.h>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

// Xlib's None is a macro; ours is WindowHandle::None.
#undef None

namespace korvel::window {

namespace {

constexpr const char* kEditClass = "EDIT";
constexpr unsigned long kNoXId = 0;
// Two presses closer than this, in milliseconds and pixels, make a double click.
constexpr unsigned long kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 4;
constexpr long kEventMask = ExposureMask | StructureNotifyMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | KeyPressMask | KeyReleaseMask |
                            FocusChangeMask;

XId Xid(WindowHandle window) {
  return static_cast<XId>(window);
}
WindowHandle Handle(XId window) {
  return static_cast<WindowHandle>(window);
}

Key KeyFromKeysym(KeySym sym) {
  if (sym >= XK_0 && sym <= XK_9)
    return static_cast<Key>(static_cast<int>(Key::Digit0) + static_cast<int>(sym - XK_0));
  if (sym >= XK_a && sym <= XK_z)
    return static_cast<Key>(static_cast<int>(Key::A) + static_cast<int>(sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + static_cast<int>(sym - XK_A));
  if (sym >= XK_F1 && sym <= XK_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + static_cast<int>(sym - XK_F1));
  switch (sym) {
  case XK_space:
    return Key::Space;
  case XK_Return:
  case XK_KP_Enter:
    return Key::Enter;
  case XK_Escape:
    return Key::Escape;
  case XK_BackSpace:
    return Key::Backspace;
  case XK_Tab:
  case XK_ISO_Left_Tab:
    return Key::Tab;
  case XK_Delete:
  case XK_KP_Delete:
    return Key::Delete;
  case XK_Insert:
    return Key::Insert;
  case XK_Home:
    return Key::Home;
  case XK_End:
    return Key::End;
  case XK_Prior:
    return Key::PageUp;
  case XK_Next:
    return Key::PageDown;
  case XK_Left:
    return Key::Left;
  case XK_Right:
    return Key::Right;
  case XK_Up:
    return Key::Up;
  case XK_Down:
    return Key::Down;
  case XK_Shift_L:
  case XK_Shift_R:
    return Key::Shift;
  case XK_Control_L:
  case XK_Control_R:
    return Key::Control;
  case XK_Alt_L:
  case XK_Alt_R:
  case XK_Meta_L:
  case XK_Meta_R:
    return Key::Alt;
  default:
    return Key::None;
  }
}

std::uint32_t KeyStateFrom(unsigned state) {
  std::uint32_t keys = 0;
  if (state & Button1Mask) keys |= KeyState::LeftButton;
  if (state & Button3Mask) keys |= KeyState::RightButton;
  if (state & Button2Mask) keys |= KeyState::MiddleButton;
  if (state & ShiftMask) keys |= KeyState::Shift;
  if (state & ControlMask) keys |= KeyState::Control;
  return keys;
}

unsigned ButtonMask(unsigned button) {
  switch (button) {
  case Button1:
    return Button1Mask;
  case Button2:
    return Button2Mask;
  case Button3:
    return Button3Mask;
  default:
    return 0;
  }
}

// Xft.dpi from the screen's resource database (what desktops set for the user's
// chosen density); 96 when there is none or it is out of range.
int ResourceDpi(Display* display) {
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) return 96;
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return 96;
  int dpi = 96;
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    const double parsed = std::strtod(value.addr, nullptr);
    if (parsed >= 24.0 && parsed <= 960.0) dpi = static_cast<int>(parsed + 0.5);
  }
  XrmDestroyDatabase(database);
  return dpi;
}

} // namespace

struct X11Screen::Window {
  WindowHandle handle = WindowHandle::None;
  bool foreign = false;
  std::string className;
  std::uint32_t classStyle = 0;
  std::uint32_t style = 0;
  WindowHandle parent = WindowHandle::None;
  std::vector<WindowHandle> children; // bottom to top
  RectI bounds;                       // relative to the parent's client area
  std::intptr_t userData = 0;
  WindowProcedure procedure = nullptr;
  std::string title;
  cairo_surface_t* backing = nullptr;
  cairo_region_t* update = nullptr;
  struct Timer {
    int period = 0;
    Clock::time_point due;
    std::uint64_t sequence = 0;
  };
  std::map<int, Timer> timers;
  XIC inputContext = nullptr;
  std::unique_ptr<DrawnEditBox> edit;
  bool destroying = false;

  ~Window() {
    if (backing) cairo_surface_destroy(backing);
    if (update) cairo_region_destroy(update);
    if (inputContext) XDestroyIC(inputContext);
  }
  RectI Client() const { return {0, 0, bounds.Width(), bounds.Height()}; }
};

std::unique_ptr<X11Screen> X11Screen::Open(const std::string& displayName, std::string& error) {
  const char* name = displayName.empty() ? nullptr : displayName.c_str();
  Display* display = XOpenDisplay(name);
  if (display == nullptr) {
    const char* shown = name ? name : std::getenv("DISPLAY");
    error = shown && *shown ? std::string("cannot open the X display \"") + shown + "\""
                            : std::string("no X display: DISPLAY is not set");
    return nullptr;
  }
  std::unique_ptr<X11Screen> screen(new X11Screen(display));
  if (CurrentWindowSystem() == nullptr) SetCurrentWindowSystem(screen.get());
  return screen;
}

X11Screen::X11Screen(Display* d) : display(d) {
  X11ErrorTrap::Register(display);
  XrmInitialize();
  screenNumber = DefaultScreen(display);
  root = RootWindow(display, screenNumber);
  visual = DefaultVisual(display, screenNumber);
  colormap = DefaultColormap(display, screenNumber);
  const int density = ResourceDpi(display);
  dpi = {density, density};
  if (XSupportsLocale()) inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);

  char empty[1] = {0};
  const Pixmap bitmap = XCreateBitmapFromData(display, root, empty, 1, 1);
  XColor black{};
  blankCursor = XCreatePixmapCursor(display, bitmap, bitmap, &black, &black, 0, 0);
  XFreePixmap(display, bitmap);

  // The clipboard's window: never mapped, owner of our selections.
  XSetWindowAttributes attributes{};
  const ::Window hidden = XCreateWindow(display, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                        CopyFromParent, 0, &attributes);
  clipboard = std::make_unique<X11Clipboard>(display, hidden);
  RegisterClass({kEditClass, &ForwardToDefault, ClassStyle::DoubleClicks});
}

X11Screen::~X11Screen() {
  // Ours at the top of our part of a tree: top-level, or inside a window of someone else's.
  std::vector<WindowHandle> tops;
  for (const auto& [handle, w] : windows) {
    const Window* parent = Find(w->parent);
    if (!w->foreign && (!parent || parent->foreign)) tops.push_back(handle);
  }
  for (WindowHandle top : tops)
    DestroyTree(top, false);
  windows.clear();
  clipboard.reset();
  if (inputMethod) XCloseIM(inputMethod);
  XFreeCursor(display, blankCursor);
  XSync(display, False);
  X11ErrorTrap::Unregister(display);
  XCloseDisplay(display);
  if (CurrentWindowSystem() == this) SetCurrentWindowSystem(nullptr);
}

std::intptr_t X11Screen::ForwardToDefault(WindowHandle window, Message& message) {
  return CurrentWindowSystem()->DefaultProcedure(window, message);
}

X11Screen::Window* X11Screen::Find(WindowHandle window) const {
  const auto it = windows.find(window);
  return it == windows.end() ? nullptr : it->second.get();
}

X11Screen::Window* X11Screen::FindOwn(WindowHandle window) const {
  Window* w = Find(window);
  return w && !w->foreign ? w : nullptr;
}

XId X11Screen::AtomNamed(const char* name) const {
  return XInternAtom(display, name, False);
}

int X11Screen::ConnectionFd() const {
  return ConnectionNumber(display);
}

int X11Screen::ScreenWidth() const {
  return DisplayWidth(display, screenNumber);
}

int X11Screen::ScreenHeight() const {
  return DisplayHeight(display, screenNumber);
}

int X11Screen::OwnWindowCount() const {
  return static_cast<int>(std::count_if(windows.begin(), windows.end(),
                                        [](const auto& entry) { return !entry.second->foreign; }));
}

// ---- classes and windows ----

bool X11Screen::RegisterClass(const WindowClass& windowClass) {
  if (windowClass.name.empty() || windowClass.procedure == nullptr) return false;
  return classes.emplace(windowClass.name, windowClass).second;
}

bool X11Screen::UnregisterClass(std::string_view name) {
  const auto it = classes.find(name);
  if (it == classes.end()) return false;
  for (const auto& [handle, w] : windows) {
    if (w->className == name) return false;
  }
  classes.erase(it);
  return true;
}

bool X11Screen::IsClassRegistered(std::string_view name) const {
  return classes.find(name) != classes.end();
}

X11Screen::Window* X11Screen::AdoptForeign(WindowHandle window) {
  if (Window* known = Find(window)) return known;
  if (window == WindowHandle::None) return nullptr;
  XWindowAttributes attributes{};
  X11ErrorTrap::TakeErrorCount(display);
  const bool exists = XGetWindowAttributes(display, Xid(window), &attributes) != 0;
  // Only its structure events: the host keeps every other event of its window.
  if (exists) XSelectInput(display, Xid(window), attributes.your_event_mask | StructureNotifyMask);
  if (X11ErrorTrap::TakeErrorCount(display) > 0 || !exists) return nullptr;
  auto w = std::make_unique<Window>();
  w->handle = window;
  w->foreign = true;
  w->style = attributes.map_state != IsUnmapped ? WindowStyle::Visible : 0;
  w->bounds = {attributes.x, attributes.y, attributes.x + attributes.width,
               attributes.y + attributes.height};
  return windows.emplace(window, std::move(w)).first->second.get();
}

WindowHandle X11Screen::CreateWindow(const WindowCreation& creation) {
  const auto cls = classes.find(creation.className);
  if (cls == classes.end()) return WindowHandle::None;
  std::uint32_t style = creation.style;
  if (style & WindowStyle::MdiChild) style |= WindowStyle::Child;
  const bool child = (style & WindowStyle::Child) != 0;
  Window* parent = child ? AdoptForeign(creation.parent) : nullptr;
  if (child && parent == nullptr) return WindowHandle::None;

  const RectI& b = creation.bounds;
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = 0; // never cleared by the server: no flicker
  attributes.border_pixel = 0;
  attributes.colormap = colormap;
  attributes.event_mask = kEventMask;
  attributes.override_redirect = (style & WindowStyle::Popup) ? True : False;
  const unsigned long mask =
      CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask | CWOverrideRedirect;
  X11ErrorTrap::TakeErrorCount(display);
  const ::Window xid = XCreateWindow(display, child ? Xid(parent->handle) : root, b.left, b.top,
                                     static_cast<unsigned>(std::max(1, b.Width())),
                                     static_cast<unsigned>(std::max(1, b.Height())), 0,
                                     DefaultDepth(display, screenNumber), InputOutput,
                                     static_cast<Visual*>(visual), mask, &attributes);
  if (X11ErrorTrap::TakeErrorCount(display) > 0) return WindowHandle::None;

  auto w = std::make_unique<Window>();
  w->handle = Handle(xid);
  w->className = cls->second.name;
  w->classStyle = cls->second.style;
  w->style = style;
  w->parent = parent ? parent->handle : WindowHandle::None;
  w->bounds = b;
  w->procedure = cls->second.procedure;
  w->title = creation.title;
  w->update = cairo_region_create();
  ResizeBacking(*w, b.Width(), b.Height());
  if (w->className == kEditClass)
    w->edit = std::make_unique<DrawnEditBox>(w->handle, creation.title);
  const WindowHandle handle = w->handle;

  if (!child) {
    XStoreName(display, xid, creation.title.c_str());
    const ::Atom utf8 = AtomNamed("UTF8_STRING");
    XChangeProperty(display, xid, AtomNamed("_NET_WM_NAME"), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(creation.title.data()),
                    static_cast<int>(creation.title.size()));
    ::Atom deleteWindow = AtomNamed("WM_DELETE_WINDOW");
    XSetWMProtocols(display, xid, &deleteWindow, 1);
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display, xid, AtomNamed("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XClassHint hint{const_cast<char*>("korvel"), const_cast<char*>(w->className.c_str())};
    XSetClassHint(display, xid, &hint);
    // A top-level window given a parent is owned by it: dialogs stay above their editor.
    if (creation.parent != WindowHandle::None && IsWindow(creation.parent))
      XSetTransientForHint(display, xid, TopLevelOf(creation.parent));
  }
  windows.emplace(handle, std::move(w));
  if (parent) parent->children.push_back(handle);
  Window* created = Find(handle);
  ApplyCursor(*created);
  if (style & WindowStyle::Visible) XMapWindow(display, xid);
  Invalidate(handle, nullptr, true);

  Message create;
  create.kind = MessageKind::Create;
  create.createParameter = creation.createParameter;
  if (SendMessage(handle, create) == -1) {
    DestroyWindow(handle);
    return WindowHandle::None;
  }
  XFlush(display);
  return IsWindow(handle) ? handle : WindowHandle::None;
}

bool X11Screen::DestroyWindow(WindowHandle window) {
  Window* w = FindOwn(window);
  if (!w || w->destroying) return false;
  DestroyTree(window, false);
  XFlush(display);
  return true;
}

void X11Screen::DestroyTree(WindowHandle window, bool serverGone) {
  Window* w = Find(window);
  if (!w || w->destroying) return;
  w->destroying = true;
  const std::vector<WindowHandle> children = w->children;
  for (WindowHandle child : children)
    DestroyTree(child, true); // the X window goes with its parent's
  w = Find(window);
  if (!w) return;
  if (!w->foreign) {
    Message destroy;
    destroy.kind = MessageKind::Destroy;
    SendMessage(window, destroy);
  }
  w = Find(window);
  if (!w) return;
  if (capture == window) {
    capture = WindowHandle::None;
    XUngrabPointer(display, CurrentTime);
  }
  if (focus == window) focus = WindowHandle::None;
  if (Window* parent = Find(w->parent)) std::erase(parent->children, window);
  const bool own = !w->foreign;
  windows.erase(window);
  if (own && !serverGone) XDestroyWindow(display, Xid(window));
}

bool X11Screen::IsWindow(WindowHandle window) const {
  if (window == WindowHandle::None) return false;
  if (Find(window)) return true;
  XWindowAttributes attributes{};
  X11ErrorTrap::TakeErrorCount(display);
  const bool exists = XGetWindowAttributes(display, Xid(window), &attributes) != 0;
  return X11ErrorTrap::TakeErrorCount(display) == 0 && exists;
}

WindowHandle X11Screen::GetParent(WindowHandle window) const {
  const Window* w = Find(window);
  return w ? w->parent : WindowHandle::None;
}

WindowHandle X11Screen::GetRootAncestor(WindowHandle window) const {
  const Window* w = Find(window);
  if (!w) return WindowHandle::None;
  while (const Window* parent = Find(w->parent))
    w = parent;
  return w->handle;
}

std::vector<WindowHandle> X11Screen::GetTopLevelWindows() const {
  std::vector<WindowHandle> result;
  for (const auto& [handle, w] : windows) {
    if (!w->foreign && w->parent == WindowHandle::None) result.push_back(handle);
  }
  return result;
}

std::vector<WindowHandle> X11Screen::GetChildren(WindowHandle window) const {
  const Window* w = Find(window);
  return w ? w->children : std::vector<WindowHandle>{};
}

std::uint32_t X11Screen::GetStyle(WindowHandle window) const {
  const Window* w = Find(window);
  return w ? w->style : 0;
}

std::string X11Screen::GetClassName(WindowHandle window) const {
  const Window* w = Find(window);
  return w ? w->className : std::string();
}

std::uint32_t X11Screen::GetProcessId(WindowHandle window) const {
  return FindOwn(window) ? static_cast<std::uint32_t>(getpid()) : 0;
}

XId X11Screen::TopLevelOf(WindowHandle window) const {
  // Up the server's tree to the child of the root (the window manager's frame, if any,
  // counts as the top).
  ::Window current = Xid(window);
  for (;;) {
    ::Window rootReturn = 0, parentReturn = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, current, &rootReturn, &parentReturn, &children, &count))
      return current;
    if (children) XFree(children);
    if (parentReturn == 0 || parentReturn == rootReturn) return current;
    current = parentReturn;
  }
}

// ---- geometry ----

PointI X11Screen::ClientToScreen(WindowHandle window, PointI point) const {
  int x = 0, y = 0;
  ::Window child = 0;
  X11ErrorTrap::TakeErrorCount(display);
  if (!XTranslateCoordinates(display, Xid(window), root, point.x, point.y, &x, &y, &child))
    return point;
  return X11ErrorTrap::TakeErrorCount(display) == 0 ? PointI{x, y} : point;
}

PointI X11Screen::ScreenToClient(WindowHandle window, PointI point) const {
  int x = 0, y = 0;
  ::Window child = 0;
  X11ErrorTrap::TakeErrorCount(display);
  if (!XTranslateCoordinates(display, root, Xid(window), point.x, point.y, &x, &y, &child))
    return point;
  return X11ErrorTrap::TakeErrorCount(display) == 0 ? PointI{x, y} : point;
}

RectI X11Screen::GetWindowRect(WindowHandle window) const {
  int width = 0, height = 0;
  if (const Window* w = FindOwn(window)) {
    width = w->bounds.Width();
    height = w->bounds.Height();
  } else {
    XWindowAttributes attributes{};
    X11ErrorTrap::TakeErrorCount(display);
    const bool exists = XGetWindowAttributes(display, Xid(window), &attributes) != 0;
    if (X11ErrorTrap::TakeErrorCount(display) > 0 || !exists) return {};
    width = attributes.width;
    height = attributes.height;
  }
  const PointI origin = ClientToScreen(window, {0, 0});
  return {origin.x, origin.y, origin.x + width, origin.y + height};
}

void X11Screen::ResizeBacking(Window& w, int width, int height) {
  cairo_surface_t* grown =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(0, width), std::max(0, height));
  if (w.backing) {
    cairo_t* cr = cairo_create(grown);
    cairo_set_source_surface(cr, w.backing, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(w.backing);
  }
  w.backing = grown;
}

bool X11Screen::SetWindowBounds(WindowHandle window, const RectI& bounds, std::uint32_t flags) {
  Window* w = Find(window);
  if (!w) return false;
  RectI next = w->bounds;
  if (!(flags & BoundsFlags::KeepPosition)) {
    next.right += bounds.left - next.left;
    next.bottom += bounds.top - next.top;
    next.left = bounds.left;
    next.top = bounds.top;
  }
  if (!(flags & BoundsFlags::KeepSize)) {
    next.right = next.left + bounds.Width();
    next.bottom = next.top + bounds.Height();
  }
  const unsigned width = static_cast<unsigned>(std::max(1, next.Width()));
  const unsigned height = static_cast<unsigned>(std::max(1, next.Height()));
  if (w->foreign) {
    XResizeWindow(display, Xid(window), width, height);
  } else if (flags & BoundsFlags::KeepPosition) {
    XResizeWindow(display, Xid(window), width, height);
  } else {
    XMoveResizeWindow(display, Xid(window), next.left, next.top, width, height);
  }
  const bool resized = next.Width() != w->bounds.Width() || next.Height() != w->bounds.Height();
  w->bounds = next;
  if (resized && !w->foreign) {
    ResizeBacking(*w, next.Width(), next.Height());
    // A top-level window keeps its size unless its user resizes it.
    if (w->parent == WindowHandle::None) {
      XSizeHints hints{};
      hints.flags = PMinSize | PMaxSize;
      hints.min_width = hints.max_width = static_cast<int>(width);
      hints.min_height = hints.max_height = static_cast<int>(height);
      XSetWMNormalHints(display, Xid(window), &hints);
    }
    Invalidate(window, nullptr, true);
  }
  XFlush(display);
  return true;
}

void X11Screen::HandleConfigure(Window& w, const XEvent& event) {
  const XConfigureEvent& c = event.xconfigure;
  // Only a top-level window is moved or sized by others (the window manager).
  if (w.parent != WindowHandle::None) return;
  if (c.width != w.bounds.Width() || c.height != w.bounds.Height()) {
    ResizeBacking(w, c.width, c.height);
    w.bounds.right = w.bounds.left + c.width;
    w.bounds.bottom = w.bounds.top + c.height;
    Invalidate(w.handle, nullptr, true);
  }
}

// ---- user data, procedures, messages ----

std::intptr_t X11Screen::GetUserData(WindowHandle window) const {
  const Window* w = Find(window);
  return w ? w->userData : 0;
}

void X11Screen::SetUserData(WindowHandle window, std::intptr_t data) {
  if (Window* w = Find(window)) w->userData = data;
}

WindowProcedure X11Screen::GetProcedure(WindowHandle window) const {
  const Window* w = Find(window);
  return w ? w->procedure : nullptr;
}

WindowProcedure X11Screen::SetProcedure(WindowHandle window, WindowProcedure procedure) {
  Window* w = FindOwn(window);
  if (!w || procedure == nullptr) return nullptr;
  return std::exchange(w->procedure, procedure);
}

std::intptr_t X11Screen::SendMessage(WindowHandle window, Message& message) {
  const Window* w = Find(window);
  if (!w || w->procedure == nullptr) return 0;
  // The procedure may destroy the window, so nothing of it is touched afterwards.
  const WindowProcedure procedure = w->procedure;
  return procedure(window, message);
}

std::intptr_t X11Screen::DefaultProcedure(WindowHandle window, Message& message) {
  Window* w = FindOwn(window);
  if (!w) return 0;
  if (w->edit) return w->edit->HandleMessage(*this, message);
  switch (message.kind) {
  case MessageKind::Close:
    DestroyWindow(window);
    return 0;
  case MessageKind::Paint: {
    PaintSession session = BeginPaint(window);
    EndPaint(window, session);
    return 0;
  }
  case MessageKind::Wheel:
    // An unhandled wheel turn travels up to the parent.
    if (w->parent != WindowHandle::None) return SendMessage(w->parent, message);
    return 0;
  default:
    return 0;
  }
}

// ---- timers ----

bool X11Screen::SetTimer(WindowHandle window, int id, int periodMs) {
  Window* w = FindOwn(window);
  if (!w) return false;
  const int period = std::max(1, periodMs);
  w->timers[id] = {period, Clock::now() + std::chrono::milliseconds(period), timerSequence++};
  return true;
}

bool X11Screen::KillTimer(WindowHandle window, int id) {
  Window* w = FindOwn(window);
  return w && w->timers.erase(id) > 0;
}

int X11Screen::MillisecondsToNextTimer() const {
  std::optional<Clock::time_point> next;
  for (const auto& [handle, w] : windows) {
    for (const auto& [id, timer] : w->timers) {
      if (!next || timer.due < *next) next = timer.due;
    }
  }
  if (!next) return -1;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
  return static_cast<int>(std::max<long long>(0, wait));
}

void X11Screen::FireDueTimers() {
  const Clock::time_point now = Clock::now();
  struct Due {
    Clock::time_point due;
    std::uint64_t sequence;
    WindowHandle window;
    int id;
  };
  std::vector<Due> due;
  for (const auto& [handle, w] : windows) {
    for (const auto& [id, timer] : w->timers) {
      if (timer.due <= now) due.push_back({timer.due, timer.sequence, handle, id});
    }
  }
  std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
    return std::tie(a.due, a.sequence) < std::tie(b.due, b.sequence);
  });
  // Each due timer fires once, however late the host's idle call is: a slow host gets
  // fewer redraws, not a burst of them.
  for (const Due& d : due) {
    Window* w = FindOwn(d.window);
    if (!w) continue;
    const auto it = w->timers.find(d.id);
    if (it == w->timers.end() || it->second.sequence != d.sequence) continue;
    const auto period = std::chrono::milliseconds(it->second.period);
    it->second.due = std::max(it->second.due + period, now);
    Message tick;
    tick.kind = MessageKind::Timer;
    tick.timerId = d.id;
    SendMessage(d.window, tick);
  }
}

// ---- input state ----

void X11Screen::SetCapture(WindowHandle window) {
  Window* w = FindOwn(window);
  if (!w) return;
  capture = window;
  XGrabPointer(display, Xid(window), False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
               GrabModeAsync, GrabModeAsync, 0, cursorCount < 0 ? blankCursor : 0, CurrentTime);
  XFlush(display);
}

void X11Screen::ReleaseCapture() {
  if (capture == WindowHandle::None) return;
  capture = WindowHandle::None;
  XUngrabPointer(display, CurrentTime);
  XFlush(display);
}

void X11Screen::ApplyInputFocus() {
  if (!FindOwn(focus)) return;
  // Refused (an error, trapped) while the window is not viewable yet; tried again when it maps.
  XSetInputFocus(display, Xid(focus), RevertToParent, CurrentTime);
}

void X11Screen::SetFocus(WindowHandle window) {
  if (!FindOwn(window)) window = WindowHandle::None;
  if (window != focus) {
    const WindowHandle old = std::exchange(focus, window);
    if (old != WindowHandle::None) {
      Message lost;
      lost.kind = MessageKind::FocusLost;
      lost.source = window;
      SendMessage(old, lost);
    }
    if (focus == window && window != WindowHandle::None) {
      Message gained;
      gained.kind = MessageKind::FocusGained;
      gained.source = old;
      SendMessage(window, gained);
    }
  }
  ApplyInputFocus();
  XFlush(display);
}

bool X11Screen::IsKeyDown(Key key) const {
  if (key == Key::Shift) return (modifierState & ShiftMask) != 0;
  if (key == Key::Control) return (modifierState & ControlMask) != 0;
  if (key == Key::Alt) return (modifierState & Mod1Mask) != 0;
  return std::find(keysDown.begin(), keysDown.end(), key) != keysDown.end();
}

void X11Screen::ApplyCursor(const Window& w) const {
  if (w.foreign) return;
  if (cursorCount < 0)
    XDefineCursor(display, Xid(w.handle), blankCursor);
  else
    XUndefineCursor(display, Xid(w.handle));
}

int X11Screen::ShowCursor(bool show) {
  cursorCount += show ? 1 : -1;
  for (const auto& [handle, w] : windows)
    ApplyCursor(*w);
  XFlush(display);
  return cursorCount;
}

PointI X11Screen::GetCursorPosition() const {
  ::Window rootReturn = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(display, root, &rootReturn, &child, &x, &y, &wx, &wy, &mask);
  return {x, y};
}

void X11Screen::SetCursorPosition(PointI screenPoint) {
  XWarpPointer(display, 0, root, 0, 0, 0, 0, screenPoint.x, screenPoint.y);
  XFlush(display);
}

// ---- painting ----

void X11Screen::Invalidate(WindowHandle window, const RectI* rect, bool) {
  Window* w = FindOwn(window);
  if (!w) return;
  const RectI client = w->Client();
  RectI r = rect ? *rect : client;
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, client.right);
  r.bottom = std::min(r.bottom, client.bottom);
  if (r.IsEmpty()) return;
  const cairo_rectangle_int_t area{r.left, r.top, r.Width(), r.Height()};
  cairo_region_union_rectangle(w->update, &area);
}

void X11Screen::Validate(WindowHandle window, const RectI* rect) {
  Window* w = FindOwn(window);
  if (!w) return;
  if (!rect) {
    cairo_region_destroy(w->update);
    w->update = cairo_region_create();
    return;
  }
  if (rect->IsEmpty()) return;
  const cairo_rectangle_int_t area{rect->left, rect->top, rect->Width(), rect->Height()};
  cairo_region_subtract_rectangle(w->update, &area);
}

RectI X11Screen::GetUpdateRect(WindowHandle window) const {
  const Window* w = FindOwn(window);
  if (!w || cairo_region_is_empty(w->update)) return {};
  cairo_rectangle_int_t extents;
  cairo_region_get_extents(w->update, &extents);
  return {extents.x, extents.y, extents.x + extents.width, extents.y + extents.height};
}

void X11Screen::UpdateNow(WindowHandle window) {
  Window* w = FindOwn(window);
  if (w && !cairo_region_is_empty(w->update)) {
    Message paint;
    paint.kind = MessageKind::Paint;
    SendMessage(window, paint);
  }
}

void X11Screen::PaintPending() {
  std::vector<WindowHandle> pending;
  for (const auto& [handle, w] : windows) {
    if (!w->foreign && !cairo_region_is_empty(w->update)) pending.push_back(handle);
  }
  for (WindowHandle handle : pending)
    UpdateNow(handle);
}

PaintSession X11Screen::BeginPaint(WindowHandle window) {
  Window* w = FindOwn(window);
  if (!w) return {};
  PaintSession session{w->backing, GetUpdateRect(window)};
  Validate(window, nullptr);
  return session;
}

void X11Screen::EndPaint(WindowHandle window, PaintSession& session) {
  if (session.surface) cairo_surface_flush(session.surface);
  if (Window* w = FindOwn(window); w && session.surface == w->backing && !session.update.IsEmpty())
    CopyToWindow(*w, session.update);
  session = {};
}

void X11Screen::CopyToWindow(Window& w, const RectI& area) {
  if (area.IsEmpty() || w.bounds.IsEmpty()) return;
  cairo_surface_t* target = cairo_xlib_surface_create(
      display, Xid(w.handle), static_cast<Visual*>(visual), w.bounds.Width(), w.bounds.Height());
  cairo_t* cr = cairo_create(target);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, w.backing, 0, 0);
  cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  XFlush(display);
}

// ---- edit boxes ----

std::string X11Screen::GetText(WindowHandle window) const {
  const Window* w = FindOwn(window);
  if (!w) return {};
  return w->edit ? w->edit->Text() : w->title;
}

void X11Screen::SetText(WindowHandle window, const std::string& text) {
  Window* w = FindOwn(window);
  if (!w) return;
  if (w->edit) {
    w->edit->SetText(text);
    Invalidate(window, nullptr, true);
    return;
  }
  w->title = text;
  if (w->parent == WindowHandle::None) XStoreName(display, Xid(window), text.c_str());
}

void X11Screen::SetTextLimit(WindowHandle window, int characters) {
  if (Window* w = FindOwn(window); w && w->edit) w->edit->SetLimit(characters);
}

void X11Screen::SetSelection(WindowHandle window, int start, int end) {
  if (Window* w = FindOwn(window); w && w->edit) {
    w->edit->SetSelection(start, end);
    Invalidate(window, nullptr, true);
  }
}

std::pair<int, int> X11Screen::GetSelection(WindowHandle window) const {
  const Window* w = FindOwn(window);
  return w && w->edit ? w->edit->Selection() : std::pair{0, 0};
}

void X11Screen::SetFont(WindowHandle window, const FontDescription& font) {
  if (Window* w = FindOwn(window); w && w->edit) {
    w->edit->SetFont(font);
    Invalidate(window, nullptr, true);
  }
}

// ---- the clipboard and the desktop ----

std::optional<std::string> X11Screen::GetClipboardText() const {
  return clipboard->GetText();
}

void X11Screen::SetClipboardText(const std::string& text) {
  clipboard->SetText(text);
}

bool X11Screen::OpenUrl(const std::string& url) {
  return RunDesktopOpener(url);
}

// ---- modal pieces ----

std::optional<int> X11Screen::TrackPopupMenu(const NativeMenu& menu, PointI screenPoint,
                                             WindowHandle owner) {
  if (menu.entries.empty()) return std::nullopt;
  // The menu takes the pointer; a capture of ours is over.
  capture = WindowHandle::None;
  X11PopupMenu popup(*this, menu, owner);
  return popup.Track(screenPoint);
}

std::optional<std::string> X11Screen::ShowFileDialog(const FileDialogRequest& request) {
  return X11Dialog::AskFileName(*this, request);
}

std::optional<Rgb> X11Screen::ShowColorDialog(const ColorDialogRequest&) {
  // No colour chooser is drawn here; the request counts as cancelled.
  return std::nullopt;
}

int X11Screen::ShowMessageBox(WindowHandle owner, const std::string& text,
                              const std::string& caption, int type) {
  return X11Dialog::AskMessage(*this, owner, text, caption, type);
}

std::vector<WindowHandle>* X11Screen::ModalWindows() {
  return modalStack.empty() ? nullptr : modalStack.back();
}

void X11Screen::RunModal(const std::vector<WindowHandle>& accepted,
                         const std::function<bool()>& finished) {
  std::vector<WindowHandle> windowsOfModal = accepted;
  modalStack.push_back(&windowsOfModal);
  while (!finished() && !interrupted.load()) {
    WaitAndDispatch(50);
  }
  modalStack.pop_back();
}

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
  if (XPending(display) == 0) {
    int wait = MillisecondsToNextTimer();
    if (wait < 0 || wait > maxWaitMs) wait = std::max(0, maxWaitMs);
    pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
    poll(&descriptor, 1, wait);
  }
  Dispatch();
}

void X11Screen::Dispatch() {
  // XPending reads what the server has sent; the queue is drained before anything waits again.
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (XFilterEvent(&event, 0)) continue;
    HandleEvent(event);
  }
  FireDueTimers();
  PaintPending();
  XFlush(display);
}

void X11Screen::Sync() {
  XSync(display, False);
}

void X11Screen::HandleDestroyNotify(WindowHandle window) {
  Window* w = Find(window);
  if (!w || w->destroying) return;
  DestroyTree(window, true);
}

void X11Screen::HandleEvent(XEvent& event) {
  if (clipboard->HandleEvent(event)) return;
  const WindowHandle handle = Handle(event.xany.window);
  if (event.type == DestroyNotify) {
    HandleDestroyNotify(Handle(event.xdestroywindow.window));
    return;
  }
  Window* w = FindOwn(handle);
  if (!w) return;
  switch (event.type) {
  case Expose: {
    const XExposeEvent& e = event.xexpose;
    CopyToWindow(*w, {e.x, e.y, e.x + e.width, e.y + e.height});
    return;
  }
  case MapNotify:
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
  m.keyState = KeyStateFrom(state);
  if (press) {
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
  if (key != Key::None) SendMessage(target, m);
  if (!press || !IsWindow(target)) return;

  char buffer[64];
  int length = 0;
  Window* t = FindOwn(target);
  if (t && inputMethod && !t->inputContext) {
    t->inputContext = XCreateIC(inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                XNClientWindow, Xid(target), XNFocusWindow, Xid(target), nullptr);
  }
  std::string typed;
  if (t && t->inputContext) {
    Status status = 0;
    KeySym sym = 0;
    length = Xutf8LookupString(t->inputContext, &e, buffer, sizeof buffer - 1, &sym, &status);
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
    if (!IsWindow(target)) break;
    Message character;
    character.kind = MessageKind::Character;
    character.character = c;
    SendMessage(target, character);
  }
}

} // namespace korvel::window
