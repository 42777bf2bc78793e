#include "platform/window/X11ErrorTrap.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <vector>

namespace korvel::window {

namespace {

// Touched only on the user-interface thread, like the displays themselves.
struct TrapState {
  struct Entry {
    Display* display;
    int errors;
    bool lost;
  };
  std::vector<Entry> entries;
  int lastCode = 0;
  XErrorHandler previous = nullptr;
  XIOErrorHandler previousIO = nullptr;

  Entry* Find(Display* display) {
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [display](const Entry& e) { return e.display == display; });
    return it == entries.end() ? nullptr : &*it;
  }
};

// Never destroyed: static destructors run in no order we control, and a screen may be closed
// by one of them after this record would have gone.
TrapState& State() {
  static TrapState& state = *new TrapState;
  return state;
}

int HandleError(Display* display, XErrorEvent* event) {
  TrapState& s = State();
  TrapState::Entry* entry = s.Find(display);
  if (!entry) return s.previous ? s.previous(display, event) : 0;
  entry->errors++;
  s.lastCode = event->error_code;
  return 0;
}

// Xlib calls the process's I/O error handler and then the display's exit handler; both exit by
// default. For our displays both return, and Xlib marks the display so that every later call on
// it returns without touching the socket.
int HandleIOError(Display* display) {
  TrapState& s = State();
  if (TrapState::Entry* entry = s.Find(display)) {
    entry->lost = true;
    return 0;
  }
  return s.previousIO ? s.previousIO(display) : 0;
}

void KeepRunning(Display* display, void*) {
  if (TrapState::Entry* entry = State().Find(display)) entry->lost = true;
}

} // namespace

void X11ErrorTrap::Register(Display* display) {
  TrapState& s = State();
  if (s.entries.empty()) {
    s.previous = XSetErrorHandler(&HandleError);
    s.previousIO = XSetIOErrorHandler(&HandleIOError);
  }
  s.entries.push_back({display, 0, false});
  XSetIOErrorExitHandler(display, &KeepRunning, nullptr);
}

void X11ErrorTrap::Unregister(Display* display) {
  TrapState& s = State();
  const auto it =
      std::find_if(s.entries.begin(), s.entries.end(),
                   [display](const TrapState::Entry& e) { return e.display == display; });
  if (it == s.entries.end()) return;
  s.entries.erase(it);
  if (!s.entries.empty()) return;
  const XErrorHandler current = XSetErrorHandler(s.previous);
  if (current != &HandleError) XSetErrorHandler(current);
  const XIOErrorHandler currentIO = XSetIOErrorHandler(s.previousIO);
  if (currentIO != &HandleIOError) XSetIOErrorHandler(currentIO);
  s.previous = nullptr;
  s.previousIO = nullptr;
}

int X11ErrorTrap::TakeErrorCount(Display* display) {
  TrapState& s = State();
  TrapState::Entry* entry = s.Find(display);
  if (!entry) return 0;
  // Nothing sent on a lost connection was done.
  if (entry->lost) return 1;
  XSync(display, False);
  if (entry->lost) return 1;
  const int count = entry->errors;
  entry->errors = 0;
  return count;
}

int X11ErrorTrap::LastErrorCode() {
  return State().lastCode;
}

bool X11ErrorTrap::ConnectionLost(Display* display) {
  const TrapState::Entry* entry = State().Find(display);
  return entry && entry->lost;
}

} // namespace korvel::window
