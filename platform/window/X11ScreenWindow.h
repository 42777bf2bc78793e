#pragma once

// The X11 screen's record of a window, shared by the screen's two sources (X11Screen.cpp, the
// windows; X11ScreenEvents.cpp, the event and modal loops). Private to them: it brings in Xlib.

#include "platform/window/DrawnEditBox.h"
#include "platform/window/X11Screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

// Xlib's None is a macro; ours is WindowHandle::None.
#undef None

namespace korvel::window {

inline XId Xid(WindowHandle window) {
  return static_cast<XId>(window);
}
inline WindowHandle Handle(XId window) {
  return static_cast<WindowHandle>(window);
}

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

} // namespace korvel::window
