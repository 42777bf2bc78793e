/*
 * Plays a person's mouse and keyboard input into an X server through the XTest extension, and
 * reads back what the windows then show. Each input method queues its events on one connection and
 * ends in a pause that sends them on, so clicks, drags and typed text are built from the same
 * small steps. The window searches ask the server afresh each time, and the waits repeat them
 * until a deadline. A separate entry runs such a script on a second thread while the calling
 * thread keeps its own event loop turning.
 */
#include "XTestInput.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace korvel::test {

namespace {

// Between events: enough for the program under test to read each one on its own, as a person's
// input arrives.
constexpr int kPauseMs = 4;

} // namespace

// A failed connection and a server without XTest both leave display null. Apart from the
// destructor, the methods use it unchecked, so a caller has to know it is connected first.
XTestInput::XTestInput(const std::string& name) {
  display = XOpenDisplay(name.c_str());
  int event = 0, error = 0, major = 0, minor = 0;
  if (display && !XTestQueryExtension(display, &event, &error, &major, &minor)) {
    XCloseDisplay(display);
    display = nullptr;
  }
}

XTestInput::~XTestInput() {
  if (display) XCloseDisplay(display);
}

// XSync sends the queued requests and waits until the server has handled them; without it they
// could sit in Xlib's buffer during the sleep.
void XTestInput::Pause() {
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
}

void XTestInput::MoveTo(int x, int y) {
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  Pause();
}

void XTestInput::Press(int button) {
  XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime);
  Pause();
}

void XTestInput::Release(int button) {
  XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
  Pause();
}

void XTestInput::Click(int x, int y, int button) {
  MoveTo(x, y);
  Press(button);
  Release(button);
}

// Multiplying before dividing makes the last move land exactly on the target: dx 10 in 4 steps
// gives offsets 2, 5, 7 and 10. With no steps it is a plain click of button 1.
void XTestInput::Drag(int x, int y, int dx, int dy, int steps) {
  MoveTo(x, y);
  Press(1);
  for (int i = 1; i <= steps; ++i)
    MoveTo(x + dx * i / steps, y + dy * i / steps);
  Release(1);
}

void XTestInput::Wheel(int x, int y, int notches) {
  MoveTo(x, y);
  // X reports the wheel as buttons, 4 for up and 5 for down, with one press and release per notch:
  // -3 clicks button 5 three times, and 0 only moves the pointer.
  const int button = notches > 0 ? 4 : 5;
  for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
    Press(button);
    Release(button);
  }
}

void XTestInput::Key(const std::string& name, bool shift, bool control) {
  const KeySym sym = XStringToKeysym(name.c_str());
  const KeyCode code = XKeysymToKeycode(display, sym);
  // Zero means no key in the server's keyboard mapping gives this symbol; nothing is sent then,
  // modifiers included.
  if (code == 0) return;
  const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
  const KeyCode controlCode = XKeysymToKeycode(display, XK_Control_L);
  // The modifiers go down before the key and come up after it in reverse order; one left held
  // would change all later input.
  if (shift) XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
  if (control) XTestFakeKeyEvent(display, controlCode, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (control) XTestFakeKeyEvent(display, controlCode, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
  Pause();
}

void XTestInput::Type(const std::string& text) {
  for (const char c : text) {
    // Punctuation has keysym names in words, while lower-case letters and digits are named by the
    // character itself.
    if (c == '.') {
      Key("period");
    } else if (c == '-') {
      Key("minus");
    } else if (c == '/') {
      Key("slash");
    } else if (c == ' ') {
      Key("space");
    } else if (c >= 'A' && c <= 'Z') {
      // Both cases share one key, so a capital needs Shift: 'Q' is sent as "q" with Shift held.
      Key(std::string(1, static_cast<char>(c - 'A' + 'a')), true);
    } else {
      Key(std::string(1, c));
    }
  }
}

std::optional<XTestInput::Area> XTestInput::FindTopLevel(bool popup, const std::string& title) {
  Window root = DefaultRootWindow(display), parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Area> found;
  // XQueryTree lists children from bottom to top, so counting down finds the topmost match. Only
  // direct children of the root are considered, which makes their x and y root coordinates.
  for (unsigned i = count; i-- > 0 && !found;) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable) continue;
    // Popups are recognised by override-redirect, which keeps the window manager out, and their
    // title is ignored; other windows must match the title exactly.
    bool matches = popup && attributes.override_redirect;
    if (!popup) {
      char* name = nullptr;
      if (XFetchName(display, children[i], &name) && name) {
        matches = title == name;
        XFree(name);
      }
    }
    if (matches)
      found = Area{attributes.x, attributes.y, attributes.width, attributes.height, children[i]};
  }
  if (children) XFree(children);
  return found;
}

// Looks every 10 ms, and pauses once more after a find so the popup's program can catch up before
// input follows. A timeout of 0 returns without looking.
std::optional<XTestInput::Area> XTestInput::WaitForPopup(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto area = FindTopLevel(true, {})) {
      Pause();
      return area;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

std::optional<XTestInput::Area> XTestInput::WaitForTitle(const std::string& title, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto area = FindTopLevel(false, title)) {
      Pause();
      return area;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

bool XTestInput::WaitUntilNoPopup(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!FindTopLevel(true, {})) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

unsigned long XTestInput::CreateWindow(int x, int y, int width, int height) {
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, 0, 0x404040);
  XMapWindow(display, window);
  // Once the server has handled the requests, the id can be used from another connection.
  XSync(display, False);
  return window;
}

void XTestInput::DestroyWindow(unsigned long window) {
  XDestroyWindow(display, window);
  XSync(display, False);
}

// Replaces the whole resource text on the root window, or removes it for null. Xlib reads this
// property when a display is opened, so programs that connect afterwards see the change.
void XTestInput::SetResources(const char* text) {
  const Window root = DefaultRootWindow(display);
  if (text == nullptr)
    XDeleteProperty(display, root, XA_RESOURCE_MANAGER);
  else
    XChangeProperty(display, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text),
                    static_cast<int>(std::strlen(text)));
  XSync(display, False);
}

void XTestInput::Focus(unsigned long window) {
  // The window must be viewable, or the server answers with a BadMatch error.
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  Pause();
}

unsigned long XTestInput::ParentOf(unsigned long window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  // The child list is allocated even though only the parent is wanted.
  if (children) XFree(children);
  return parent;
}

std::pair<int, int> XTestInput::ScreenPosition(unsigned long window) {
  int x = 0, y = 0;
  Window child = 0;
  // Translating the window's own origin gives root coordinates however deeply it is nested.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return {x, y};
}

unsigned long XTestInput::FindBySize(unsigned long below, int width, int height) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  unsigned long found = 0;
  if (!XQueryTree(display, below, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    // Descendants are tried before the child itself, so where a wrapper and its content have the
    // same size, the inner window is found. `below` itself is never a candidate.
    found = FindBySize(children[i], width, height);
    XWindowAttributes a{};
    if (!found && XGetWindowAttributes(display, children[i], &a) && a.width == width &&
        a.height == height && a.map_state == IsViewable)
      found = children[i];
  }
  if (children) XFree(children);
  return found;
}

// The caller owns the returned surface; null means the attributes or the image could not be read.
cairo_surface_t* XTestInput::Capture(unsigned long window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return nullptr;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return nullptr;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, attributes.width, attributes.height);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < attributes.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < attributes.width; ++x)
      row[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
  }
  // Cairo must be told that the pixels were written behind its back.
  cairo_surface_mark_dirty(surface);
  XDestroyImage(image);
  return surface;
}

// `drive` and `pump` run at the same time on different threads, so state they share needs
// synchronising. `pump` has to keep returning, since `done` is only checked between calls. Without
// a connection `drive` is skipped and the loop ends.
void DriveWhilePumping(const std::string& display, const std::function<void(XTestInput&)>& drive,
                       const std::function<void()>& pump) {
  std::atomic<bool> done{false};
  std::thread driver([&] {
    // The thread opens a connection of its own, so it shares none with the pumping thread.
    XTestInput own(display);
    if (own.Connected()) drive(own);
    done = true;
  });
  while (!done)
    pump();
  driver.join();
}

} // namespace korvel::test
