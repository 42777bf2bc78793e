#pragma once

#include "platform/window/X11Screen.h"

#include <string>

namespace korvel::window {

// The one X11 screen every open editor of a module shares: the editors' window-system layer is
// the module's current window system, of which there is one. Opened by the first holder, closed
// when the last one lets go. The record itself is never destroyed: a host may exit with an editor
// open, and a static destructor must not close the screen after the records it uses are gone;
// the process's end closes the connection.
// [ui thread]
class SharedX11Screen {
public:
  // The screen, opened on the default display if no editor holds it yet; null with `error` set
  // when it cannot be opened or its connection was lost.
  static X11Screen* Hold(std::string& error);
  // Lets go of one Hold.
  static void Release();
  // The screen while some editor holds it and its connection stands; null otherwise.
  static X11Screen* Current();
};

} // namespace korvel::window
