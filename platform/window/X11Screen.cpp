/*
 * Keeps a map of window records in step with the X windows of one display connection, turning
 * window calls into Xlib requests and messages to window procedures. CreateWindow enters a record
 * before its procedure runs, and DestroyTree drops it after the procedure got Destroy. Drawing
 * goes into the record's image surface: UpdateNow sends Paint for invalid area, BeginPaint hands
 * out the surface and EndPaint copies the area to the X window. A procedure may destroy windows,
 * so code that goes on after sending a message looks the handle up again.
 */
#include "platform/window/DesktopOpener.h"
#include "platform/window/X11Clipboard.h"
#include "platform/window/X11Dialog.h"
#include "platform/window/X11ErrorTrap.h"
#include "platform/window/X11PopupMenu.h"
#include "platform/window/X11ScreenWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cairo-xlib.h>
#include <cstdlib>
#include <unistd.h>

// Xlib's None is a macro; ours is WindowHandle::None.
#undef None

namespace korvel::window {

namespace {

// A window of this class gets a DrawnEditBox in CreateWindow, and its messages reach that box
// through DefaultProcedure.
constexpr const char* kEditClass = "EDIT";
constexpr unsigned long kNoXId = 0;
// StructureNotifyMask is what brings ConfigureNotify and DestroyNotify for our windows; without it
// neither a resize by the window manager nor a destruction by the host would be seen.
constexpr long kEventMask = ExposureMask | StructureNotifyMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | KeyPressMask | KeyReleaseMask |
                            FocusChangeMask;

// Xft.dpi from the screen's resource database (what desktops set for the user's
// chosen density); 96 when there is none or it is out of range.
int ResourceDpi(Display* display) {
  // The string belongs to Xlib and must not be freed.
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) return 96;
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return 96;
  int dpi = 96;
  char* type = nullptr;
  XrmValue value{};
  // value.addr points into the database, so the number has to be parsed before XrmDestroyDatabase.
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    const double parsed = std::strtod(value.addr, nullptr);
    // Rounds to the nearest whole number: "143.6" gives 144. Text that is no number parses as 0,
    // fails the range test and leaves 96.
    if (parsed >= 24.0 && parsed <= 960.0) dpi = static_cast<int>(parsed + 0.5);
  }
  XrmDestroyDatabase(database);
  return dpi;
}

} // namespace

std::unique_ptr<X11Screen> X11Screen::Open(const std::string& displayName, std::string& error) {
  const char* name = displayName.empty() ? nullptr : displayName.c_str();
  Display* display = XOpenDisplay(name);
  if (display == nullptr) {
    // The reason names the display that was tried: ":5" if that was passed in, else the value of
    // DISPLAY. An unset or empty DISPLAY gets the other message.
    const char* shown = name ? name : std::getenv("DISPLAY");
    error = shown && *shown ? std::string("cannot open the X display \"") + shown + "\""
                            : std::string("no X display: DISPLAY is not set");
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<X11Screen> screen(new X11Screen(display));
  // A screen opened while another is current leaves that one in place.
  if (CurrentWindowSystem() == nullptr) SetCurrentWindowSystem(screen.get());
  return screen;
}

// The error trap comes first so that it covers the requests of the set-up, and XrmInitialize has
// to precede the resource lookup in ResourceDpi.
X11Screen::X11Screen(Display* d) : display(d) {
  X11ErrorTrap::Register(display);
  XrmInitialize();
  screenNumber = DefaultScreen(display);
  root = RootWindow(display, screenNumber);
  visual = DefaultVisual(display, screenNumber);
  colormap = DefaultColormap(display, screenNumber);
  const int density = ResourceDpi(display);
  // One density serves both axes; 144 makes Scale() return 1.5.
  dpi = {density, density};
  // Stays null when Xlib does not support the locale or no input method opens, which is why the
  // destructor tests it.
  if (XSupportsLocale()) inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);

  // A single zero bit is both the shape and the mask of the cursor. A zero mask bit draws no
  // pixel, so the cursor is invisible. The server keeps what it needs, and the bitmap can be freed
  // right after.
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
  // Registered here so that CreateWindow finds the class without the program registering it.
  // ForwardToDefault leads to DefaultProcedure, which hands the message to the window's edit box.
  RegisterClass({kEditClass, &ForwardToDefault, ClassStyle::DoubleClicks});
}

// The windows go first, while the connection, clipboard and cursor still exist, because their
// procedures run once more for Destroy.
X11Screen::~X11Screen() {
  // Ours at the top of our part of a tree: top-level, or inside a window of someone else's.
  std::vector<WindowHandle> tops;
  // The handles are gathered before anything is destroyed, since DestroyTree erases from the map
  // being walked. Children of our own windows are left out because the recursion reaches them.
  for (const auto& [handle, w] : windows) {
    const Window* parent = Find(w->parent);
    if (!w->foreign && (!parent || parent->foreign)) tops.push_back(handle);
  }
  for (WindowHandle top : tops)
    DestroyTree(top, false);
  // Drops the records of foreign windows without touching their X windows, which belong to someone
  // else.
  windows.clear();
  clipboard.reset();
  if (inputMethod) XCloseIM(inputMethod);
  XFreeCursor(display, blankCursor);
  // Xlib's calls on a lost connection return at once; it is still closed to free its memory,
  // with the trap in place should closing find it broken again.
  if (!ConnectionLost()) XSync(display, False);
  XCloseDisplay(display);
  X11ErrorTrap::Unregister(display);
  // Cleared only now because a Destroy message sent above may pass through ForwardToDefault, which
  // needs a current window system. Another screen that is current stays so.
  if (CurrentWindowSystem() == this) SetCurrentWindowSystem(nullptr);
}

std::intptr_t X11Screen::ForwardToDefault(WindowHandle window, Message& message) {
  return CurrentWindowSystem()->DefaultProcedure(window, message);
}

// Returns foreign windows as well as ours, and null for None or an unknown handle.
X11Screen::Window* X11Screen::Find(WindowHandle window) const {
  const auto it = windows.find(window);
  return it == windows.end() ? nullptr : it->second.get();
}

// Null for foreign windows too, so the methods that start with this lookup do nothing to a host's
// window or to one already forgotten.
X11Screen::Window* X11Screen::FindOwn(WindowHandle window) const {
  Window* w = Find(window);
  return w && !w->foreign ? w : nullptr;
}

WindowRecord* X11Screen::Record(WindowHandle window) const {
  return Find(window);
}

WindowRecord* X11Screen::OwnRecord(WindowHandle window) const {
  return FindOwn(window);
}

bool X11Screen::ClassInUse(std::string_view name) const {
  return std::any_of(windows.begin(), windows.end(),
                     [name](const auto& entry) { return entry.second->className == name; });
}

// False asks the server to create the atom if it does not exist yet, so a name nobody has used
// still gets one.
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

X11Screen::Window* X11Screen::AdoptForeign(WindowHandle window) {
  // A parent may equally be a window of ours or a host window adopted earlier; both are found here
  // and need no request.
  if (Window* known = Find(window)) return known;
  if (window == WindowHandle::None) return nullptr;
  XWindowAttributes attributes{};
  // The result is dropped on purpose: it takes out errors of earlier requests, so that the count
  // read below speaks for this window alone.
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
  // An MDI child is handled as a child from here on, so it needs a parent and gets none of the
  // window manager properties.
  if (style & WindowStyle::MdiChild) style |= WindowStyle::Child;
  const bool child = (style & WindowStyle::Child) != 0;
  // A child without a usable parent is refused. For a top-level window this stays null, and
  // creation.parent serves only as its owner further down.
  Window* parent = child ? AdoptForeign(creation.parent) : nullptr;
  if (child && parent == nullptr) return WindowHandle::None;

  const RectI& b = creation.bounds;
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = 0; // never cleared by the server: no flicker
  // Set explicitly, together with background and colormap, because a host's window may have
  // another depth or visual than ours. The defaults would then be taken from the parent and the
  // server would refuse the window.
  attributes.border_pixel = 0;
  attributes.colormap = colormap;
  attributes.event_mask = kEventMask;
  // Popup windows bypass the window manager, which neither places nor decorates them.
  attributes.override_redirect = (style & WindowStyle::Popup) ? True : False;
  const unsigned long mask =
      CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask | CWOverrideRedirect;
  X11ErrorTrap::TakeErrorCount(display);
  // X refuses a window of zero width or height, hence the minimum of 1. The record keeps the size
  // asked for: bounds 0 wide and 20 high give an X window of 1 by 20 and a record of width 0.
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
  ResizeBacking(*w, b.Width(), b.Height());
  if (w->className == kEditClass)
    w->edit = std::make_unique<DrawnEditBox>(w->handle, creation.title);
  const WindowHandle handle = w->handle;

  // These properties are read by the window manager, which deals with top-level windows only.
  if (!child) {
    XStoreName(display, xid, creation.title.c_str());
    const ::Atom utf8 = AtomNamed("UTF8_STRING");
    XChangeProperty(display, xid, AtomNamed("_NET_WM_NAME"), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(creation.title.data()),
                    static_cast<int>(creation.title.size()));
    ::Atom deleteWindow = AtomNamed("WM_DELETE_WINDOW");
    // With this protocol set, the window manager's close button sends a client message instead of
    // cutting the connection.
    XSetWMProtocols(display, xid, &deleteWindow, 1);
    // Xlib takes 32-bit property data as an array of long, even where long has 64 bits, so the pid
    // is widened first.
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display, xid, AtomNamed("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XClassHint hint{const_cast<char*>("korvel"), const_cast<char*>(w->className.c_str())};
    XSetClassHint(display, xid, &hint);
    // A top-level window given a parent is owned by it: dialogs stay above their editor.
    if (creation.parent != WindowHandle::None && IsWindow(creation.parent))
      XSetTransientForHint(display, xid, TopLevelOf(creation.parent));
  }
  // The record is moved away here, so the code below uses the handle. The parent pointer stays
  // valid because inserting into a std::map does not move other entries.
  windows.emplace(handle, std::move(w));
  if (parent) parent->children.push_back(handle);
  Window* created = Find(handle);
  ApplyCursor(*created);
  if (style & WindowStyle::Visible) XMapWindow(display, xid);
  Invalidate(handle, nullptr, true);
  // Sent last, when the handle is already in the map and the procedure can use it. Its result is
  // returned instead of the handle, as the procedure decides whether the window lives.
  const WindowHandle result = SendCreate(handle, creation);
  XFlush(display);
  return result;
}

bool X11Screen::DestroyWindow(WindowHandle window) {
  Window* w = FindOwn(window);
  // The flag test refuses a second call made from the window's own Destroy handler.
  if (!w || w->destroying) return false;
  DestroyTree(window, false);
  XFlush(display);
  return true;
}

// Works from the leaves up: for a window A with a child B, B's procedure gets Destroy, then A's,
// and a single XDestroyWindow for A removes both on the server.
void X11Screen::DestroyTree(WindowHandle window, bool serverGone) {
  Window* w = Find(window);
  if (!w || w->destroying) return;
  // Set before any message goes out, so a procedure that destroys the same window again cannot
  // start a second pass.
  w->destroying = true;
  // A copy, because each child that goes erases itself from the parent's list.
  const std::vector<WindowHandle> children = w->children;
  for (WindowHandle child : children)
    DestroyTree(child, true); // the X window goes with its parent's
  // Procedures of the children have run, so the old pointer may no longer be valid.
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
  // Read before the erase, which frees the record.
  const bool own = !w->foreign;
  windows.erase(window);
  if (own && !serverGone) XDestroyWindow(display, Xid(window));
}

// An unknown handle is asked of the server, so a host's window counts as a window before it has
// been adopted. That costs a round trip.
bool X11Screen::IsWindow(WindowHandle window) const {
  if (window == WindowHandle::None) return false;
  if (Find(window)) return true;
  XWindowAttributes attributes{};
  X11ErrorTrap::TakeErrorCount(display);
  const bool exists = XGetWindowAttributes(display, Xid(window), &attributes) != 0;
  return X11ErrorTrap::TakeErrorCount(display) == 0 && exists;
}

std::vector<WindowHandle> X11Screen::GetTopLevelWindows() const {
  std::vector<WindowHandle> result;
  for (const auto& [handle, w] : windows) {
    // A window embedded in a host has the host's handle as parent and is not listed; a dialog with
    // an owner is, because ownership is not recorded as parent.
    if (!w->foreign && w->parent == WindowHandle::None) result.push_back(handle);
  }
  return result;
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
    // Xlib allocates the child list on each step although only the parent is wanted.
    if (children) XFree(children);
    // A parent of 0 means that current is the root itself. With root 1, frame 5 and window 7
    // inside the frame, the walk starts at 7 and returns 5.
    if (parentReturn == 0 || parentReturn == rootReturn) return current;
    current = parentReturn;
  }
}

// ---- geometry ----

PointI X11Screen::ClientToScreen(WindowHandle window, PointI point) const {
  int x = 0, y = 0;
  ::Window child = 0;
  // Earlier errors are taken out first. If the translation fails, for instance because the window
  // is gone, the point comes back unchanged.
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

// The size of our own window comes from its record, but the position is asked of the server: the
// record's left and top are relative to the parent and do not follow moves by the window manager.
// An origin of 100, 50 and a size of 300 by 200 give 100, 50, 400, 250.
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

// Replaces the surface and copies the old picture to its top left corner. A smaller surface cuts
// it off; a larger one is black in the new part until the window is painted, so callers invalidate
// afterwards.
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
  const RectI next = w->NextBounds(bounds, flags);
  const unsigned width = static_cast<unsigned>(std::max(1, next.Width()));
  const unsigned height = static_cast<unsigned>(std::max(1, next.Height()));
  // A foreign window is only resized, whatever position was asked for.
  if (w->foreign) {
    XResizeWindow(display, Xid(window), width, height);
  } else if (flags & BoundsFlags::KeepPosition) {
    XResizeWindow(display, Xid(window), width, height);
  } else {
    XMoveResizeWindow(display, Xid(window), next.left, next.top, width, height);
  }
  // Has to be worked out before the record takes the new bounds.
  const bool resized = next.Width() != w->bounds.Width() || next.Height() != w->bounds.Height();
  // Stored at once, so the ConfigureNotify that reports this size finds no difference in
  // HandleConfigure.
  w->bounds = next;
  if (resized && !w->foreign) {
    ResizeBacking(*w, next.Width(), next.Height());
    // A top-level window keeps its size unless its user resizes it.
    if (w->parent == WindowHandle::None) {
      // Equal minimum and maximum tell the window manager that the size is fixed, for example at
      // 640 by 480.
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
  // Only the size is taken over, with left and top kept: left 10 and a reported width of 300 give
  // right 310. An event for a mere move or an unchanged size causes no repaint.
  if (c.width != w.bounds.Width() || c.height != w.bounds.Height()) {
    ResizeBacking(w, c.width, c.height);
    w.bounds.right = w.bounds.left + c.width;
    w.bounds.bottom = w.bounds.top + c.height;
    Invalidate(w.handle, nullptr, true);
  }
}

// ---- user data, procedures, messages ----

std::intptr_t X11Screen::DefaultProcedure(WindowHandle window, Message& message) {
  Window* w = FindOwn(window);
  if (!w) return 0;
  if (w->edit) return w->edit->HandleMessage(*this, message);
  return PlainDefault(window, message);
}

// ---- timers ----

bool X11Screen::SetTimer(WindowHandle window, int id, int periodMs) {
  Window* w = FindOwn(window);
  if (!w) return false;
  const int period = std::max(1, periodMs);
  // Setting an id that already runs replaces its timer and starts the period anew. The fresh
  // sequence number orders timers due at the same instant and lets FireDueTimers tell the new
  // timer from the old.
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
  // Rounded up so that a wait of this length does not end before the timer is due: 0.4 ms left
  // gives 1, not 0. An overdue timer gives 0, which keeps -1 for no timer at all.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
  return static_cast<int>(std::max<long long>(0, wait));
}

// Lists the due timers first and sends afterwards, because a handler may set or kill timers and
// create or destroy windows, which would upset a walk over the maps.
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
    // An earlier tick in this round may have killed the timer or set it again; a differing
    // sequence number means this entry is out of date.
    if (it == w->timers.end() || it->second.sequence != d.sequence) continue;
    const auto period = std::chrono::milliseconds(it->second.period);
    // With a period of 10, a timer due at 100 and handled at 104 is next due at 110, so it does
    // not drift. Handled at 150 it is due at 150 and fires in the next call. This is stored before
    // sending, since the handler may erase the entry.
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
  // False for owner events reports the pointer relative to this window wherever it is. The grab
  // brings its own cursor, so the blank one is passed while the cursor is hidden.
  XGrabPointer(display, Xid(window), False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
               GrabModeAsync, GrabModeAsync, 0, cursorCount < 0 ? blankCursor : 0, CurrentTime);
  XFlush(display);
}

void X11Screen::ReleaseCapture() {
  // Without a capture of ours nothing is released, which leaves the pointer grab of an open menu
  // alone.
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
  // A foreign or unknown handle clears the focus. ApplyInputFocus then goes by the focus member,
  // and with none set it leaves the server's input focus where it is.
  MoveFocus(FindOwn(window) ? window : WindowHandle::None);
  ApplyInputFocus();
  XFlush(display);
}

// Answers from the state kept from events, without asking the server. Modifiers come from the X
// mask, so either Shift key counts; other keys are looked up in the list of keys held down.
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
  // A counter, not a switch: the cursor is hidden while it is below zero. Two hides from 0 give
  // -2, and two shows are needed to bring the cursor back.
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
  // With no source window the move is unconditional, and the root as target makes the coordinates
  // absolute.
  XWarpPointer(display, 0, root, 0, 0, 0, 0, screenPoint.x, screenPoint.y);
  XFlush(display);
}

// ---- painting ----

void X11Screen::UpdateNow(WindowHandle window) {
  Window* w = FindOwn(window);
  // The update area is emptied by BeginPaint, not here, so a procedure that ignores Paint is asked
  // again by the next PaintPending.
  if (w && !w->update.IsEmpty()) {
    Message paint;
    paint.kind = MessageKind::Paint;
    SendMessage(window, paint);
  }
}

void X11Screen::PaintPending() {
  if (ConnectionLost()) return;
  // Handles are gathered first because a Paint handler may change the map; UpdateNow skips those
  // that have gone by their turn.
  std::vector<WindowHandle> pending;
  for (const auto& [handle, w] : windows) {
    if (!w->foreign && !w->update.IsEmpty()) pending.push_back(handle);
  }
  for (WindowHandle handle : pending)
    UpdateNow(handle);
}

PaintSession X11Screen::BeginPaint(WindowHandle window) {
  Window* w = FindOwn(window);
  if (!w) return {};
  // The update rectangle is read before Validate clears it. Clearing at the start of the paint
  // means that area invalidated during drawing stays pending for the next one.
  PaintSession session{w->backing, GetUpdateRect(window)};
  Validate(window, nullptr);
  return session;
}

void X11Screen::EndPaint(WindowHandle window, PaintSession& session) {
  if (session.surface) cairo_surface_flush(session.surface);
  if (Window* w = FindOwn(window); w && session.surface == w->backing && !session.update.IsEmpty())
    CopyToWindow(*w, session.update);
  // Emptied so that ending the same session again copies nothing.
  session = {};
}

void X11Screen::CopyToWindow(Window& w, const RectI& area) {
  if (area.IsEmpty() || w.bounds.IsEmpty()) return;
  cairo_surface_t* target = cairo_xlib_surface_create(
      display, Xid(w.handle), static_cast<Visual*>(visual), w.bounds.Width(), w.bounds.Height());
  cairo_t* cr = cairo_create(target);
  // Replaces the window's pixels instead of blending over them.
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
  // A window without an edit box reports an empty selection at 0.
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
  // An empty menu returns before the capture is dropped, so a drag in progress goes on.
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

} // namespace korvel::window
