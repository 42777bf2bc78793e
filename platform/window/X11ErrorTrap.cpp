/*
 * Counts X errors per registered display in two parallel vectors, fed by one process-wide handler.
 * Register adds a display, HandleError charges an error to its display's count, and TakeErrorCount
 * reads that count and sets it back to zero. The last error code is one value for all displays and
 * is not reset.
 */
#include "platform/window/X11ErrorTrap.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <vector>

namespace korvel::window {

namespace {

// Touched only on the user-interface thread, like the displays themselves.
struct TrapState {
  std::vector<Display*> displays;
  // counts[i] belongs to displays[i], so both grow and shrink together.
  std::vector<int> counts;
  int lastCode = 0;
  XErrorHandler previous = nullptr;
};

TrapState& State() {
  static TrapState state;
  return state;
}

int HandleError(Display* display, XErrorEvent* event) {
  TrapState& s = State();
  const auto it = std::find(s.displays.begin(), s.displays.end(), display);
  if (it == s.displays.end()) return s.previous ? s.previous(display, event) : 0;
  s.counts[static_cast<std::size_t>(it - s.displays.begin())]++;
  s.lastCode = event->error_code;
  return 0;
}

} // namespace

void X11ErrorTrap::Register(Display* display) {
  TrapState& s = State();
  if (s.displays.empty()) s.previous = XSetErrorHandler(&HandleError);
  s.displays.push_back(display);
  s.counts.push_back(0);
}

void X11ErrorTrap::Unregister(Display* display) {
  TrapState& s = State();
  const auto it = std::find(s.displays.begin(), s.displays.end(), display);
  if (it == s.displays.end()) return;
  // Takes the index from the iterator, so it must come before displays.erase invalidates it.
  s.counts.erase(s.counts.begin() + (it - s.displays.begin()));
  s.displays.erase(it);
  if (!s.displays.empty()) return;
  // XSetErrorHandler returns the handler it replaces, which shows whether ours was still
  // installed.
  const XErrorHandler current = XSetErrorHandler(s.previous);
  if (current != &HandleError) XSetErrorHandler(current);
  s.previous = nullptr;
}

int X11ErrorTrap::TakeErrorCount(Display* display) {
  TrapState& s = State();
  XSync(display, False);
  const auto it = std::find(s.displays.begin(), s.displays.end(), display);
  if (it == s.displays.end()) return 0;
  const std::size_t index = static_cast<std::size_t>(it - s.displays.begin());
  const int count = s.counts[index];
  s.counts[index] = 0;
  return count;
}

int X11ErrorTrap::LastErrorCode() {
  return State().lastCode;
}

} // namespace korvel::window
