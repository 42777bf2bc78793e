#pragma once

// The process's X error handler while any X11 screen is open. Xlib's default
// handler ends the whole process on the first error, and errors are ordinary
// for a plug-in: a host may destroy its window (and with it ours) while requests
// for our windows are still on their way. Errors on a display registered here are
// recorded and otherwise ignored; errors on other connections (the host's) go to
// the handler that was installed before.

struct _XDisplay;

namespace korvel::window {

class X11ErrorTrap {
public:
  // Registers `display`; the first registration installs the handler.
  static void Register(_XDisplay* display);
  // The last registration puts the previous handler back, unless someone has
  // replaced ours meanwhile (then theirs stays).
  static void Unregister(_XDisplay* display);

  // Errors on `display` since the last call (after XSync, so every request sent
  // before is counted), and the code of the last one.
  static int TakeErrorCount(_XDisplay* display);
  static int LastErrorCode();
};

} // namespace korvel::window
