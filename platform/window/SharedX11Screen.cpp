/*
 * Counts the holders of one lazily opened X11 screen; a Hold that returns null adds no user, so it
 * must not be paired with a Release.
 */
#include "platform/window/SharedX11Screen.h"

#include <memory>

namespace korvel::window {

namespace {

struct SharedScreen {
  std::unique_ptr<X11Screen> screen;
  int users = 0;
};

SharedScreen& Shared() {
  static SharedScreen& shared = *new SharedScreen;
  return shared;
}

} // namespace

X11Screen* SharedX11Screen::Hold(std::string& error) {
  SharedScreen& s = Shared();
  // A lost screen stays in place because earlier holders still point to it; Hold fails until their
  // last Release.
  if (s.screen && s.screen->ConnectionLost()) {
    error = "the connection to the X display was lost";
    return nullptr;
  }
  if (!s.screen) s.screen = X11Screen::Open("", error);
  if (!s.screen) return nullptr;
  s.users++;
  return s.screen.get();
}

void SharedX11Screen::Release() {
  SharedScreen& s = Shared();
  // Going from 2 users to 1 keeps the screen; 1 to 0 destroys it.
  if (s.users > 0 && --s.users == 0) s.screen.reset();
}

X11Screen* SharedX11Screen::Current() {
  SharedScreen& s = Shared();
  if (!s.screen || s.screen->ConnectionLost()) return nullptr;
  return s.screen.get();
}

} // namespace korvel::window
