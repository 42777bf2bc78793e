#pragma once

// The X11 screen's record of a window, shared by the screen's two sources (X11Screen.cpp, the
// windows; X11ScreenEvents.cpp, the event and modal loops). Private to them: it brings in Xlib.

#include "platform/window/DrawnEditBox.h"
#include "platform/window/WindowRecord.h"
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

struct X11Screen::Window : WindowRecord {
  bool foreign = false;
  std::string title;
  cairo_surface_t* backing = nullptr;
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
    if (inputContext) XDestroyIC(inputContext);
  }
};

} // namespace korvel::window
