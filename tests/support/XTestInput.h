#pragma once

#include <cairo.h>
#include <functional>
#include <optional>
#include <string>
#include <utility>

struct _XDisplay;

namespace korvel::test {

// Real input for the X11 tests: XTEST events on a connection of its own, as a person's mouse
// and keyboard would send them. Coordinates are the screen's. Every call waits until the server
// has taken the events. One object per thread.
class XTestInput {
public:
  struct Area {
    int x = 0, y = 0, width = 0, height = 0;
    unsigned long window = 0;
  };

  explicit XTestInput(const std::string& display);
  ~XTestInput();
  XTestInput(const XTestInput&) = delete;
  XTestInput& operator=(const XTestInput&) = delete;

  bool Connected() const { return display != nullptr; }
  _XDisplay* Display() const { return display; }

  void MoveTo(int x, int y);
  void Press(int button);
  void Release(int button);
  void Click(int x, int y, int button = 1);
  // Press, move by (dx, dy) in `steps` equal steps, release.
  void Drag(int x, int y, int dx, int dy, int steps);
  // One press and release of button 4 (away from the user) or 5 per notch.
  void Wheel(int x, int y, int notches);
  // A key by its X name ("Return", "Escape", "Down", "a"); with Shift or Control held.
  void Key(const std::string& name, bool shift = false, bool control = false);
  // Letters, digits, '.', '-', '/' and ' ', each as its key (capitals with Shift).
  void Type(const std::string& text);

  // The first mapped window straight below the root that is override-redirect (a popup menu) or
  // has `title`, once it appears; nullopt after `timeoutMs`.
  std::optional<Area> WaitForPopup(int timeoutMs = 5000);
  std::optional<Area> WaitForTitle(const std::string& title, int timeoutMs = 5000);
  // True once no such window is mapped any more.
  bool WaitUntilNoPopup(int timeoutMs = 5000);

  // The screen's resource database (RESOURCE_MANAGER, where desktops put Xft.dpi); nullptr
  // removes it. Read by a client when it connects.
  void SetResources(const char* text);

  // Windows as a host makes them: a plain mapped top-level window, its destruction, and the
  // tree (the parent of a window, its screen position, and the deepest viewable window below it
  // of a given size, 0 when there is none).
  unsigned long CreateWindow(int x, int y, int width, int height);
  void DestroyWindow(unsigned long window);
  // Gives `window` the keyboard focus, as a window manager does for the window clicked.
  void Focus(unsigned long window);
  unsigned long ParentOf(unsigned long window);
  std::pair<int, int> ScreenPosition(unsigned long window);
  unsigned long FindBySize(unsigned long below, int width, int height);

  // The window's pixels as the server holds them (XGetImage), a new RGB24 image surface;
  // nullptr when the window is not there.
  cairo_surface_t* Capture(unsigned long window);

private:
  void Pause();
  std::optional<Area> FindTopLevel(bool popup, const std::string& title);

  _XDisplay* display = nullptr;
};

// Runs `drive` with input of its own on a thread of its own (not at all when it cannot connect
// to `display`), calling `pump` here until it is done: a host's loop keeps running while a
// person's input arrives.
void DriveWhilePumping(const std::string& display, const std::function<void(XTestInput&)>& drive,
                       const std::function<void()>& pump);

} // namespace korvel::test
