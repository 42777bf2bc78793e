/*
 * Maps or unmaps an X window and flushes at once, since Xlib may otherwise hold the request in its
 * buffer.
 */
#include "bindings/clap/CLAPWindowVisibility.h"

#include "platform/window/X11Screen.h"

#include <X11/Xlib.h>

void SetX11WindowShown(korvel::window::X11Screen& screen, korvel::window::WindowHandle window,
                       bool shown) {
  const auto id = static_cast<::Window>(window);
  if (shown)
    XMapWindow(screen.XDisplay(), id);
  else
    XUnmapWindow(screen.XDisplay(), id);
  XFlush(screen.XDisplay());
}
