#pragma once

// The process's X error handlers while any X11 screen is open. Xlib's default
// handlers end the whole process, on the first protocol error and when the
// connection to the server is lost, and neither is ours to decide for a
// plug-in's host: a host may destroy its window (and with it ours) while
// requests for our windows are still on their way, and a server that goes away
// is for the host to handle. Protocol errors on a display registered here are
// recorded and otherwise ignored; a lost connection is recorded, Xlib's later
// calls on it return at once, and the screen stops using it. Errors on other
// connections (the host's) go to the handlers that were installed before.
//
// The handlers' records live until the process ends, so a screen destroyed by a
// static destructor (a host that exits with an editor open) finds them intact.

struct _XDisplay;

namespace korvel::window {

class X11ErrorTrap {
public:
  // Registers `display`; the first registration installs the handlers.
  static void Register(_XDisplay* display);
  // The last registration puts the previous handlers back, unless someone has
  // replaced ours meanwhile (then theirs stay).
  static void Unregister(_XDisplay* display);

  // Errors on `display` since the last call (after XSync, so every request sent
  // before is counted), and the code of the last one. Once the connection is
  // lost, 1 for every call: nothing sent on it was done.
  static int TakeErrorCount(_XDisplay* display);
  static int LastErrorCode();
  // True once Xlib has found the connection of the registered `display` broken
  // (the server ended or the socket failed).
  static bool ConnectionLost(_XDisplay* display);
};

} // namespace korvel::window
