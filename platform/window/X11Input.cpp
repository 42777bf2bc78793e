/*
 * Translates X keysyms and state masks into the window layer's values, and button numbers into X
 * state bits, through functions that hold no state. Digits, letters and function keys convert by
 * offset within a range, the remaining keys by a switch.
 */
#include "platform/window/X11Input.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

// Xlib's None is a macro; ours is Key::None.
#undef None

namespace korvel::window {

Key KeyFromKeysym(unsigned long sym) {
  if (sym >= XK_0 && sym <= XK_9)
    return static_cast<Key>(static_cast<int>(Key::Digit0) + static_cast<int>(sym - XK_0));
  // Relies on the letters of Key being consecutive from A: XK_c is 2 past XK_a and gives Key::A +
  // 2. Lower and upper case give the same key, so Shift does not change it.
  if (sym >= XK_a && sym <= XK_z)
    return static_cast<Key>(static_cast<int>(Key::A) + static_cast<int>(sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + static_cast<int>(sym - XK_A));
  if (sym >= XK_F1 && sym <= XK_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + static_cast<int>(sym - XK_F1));
  switch (sym) {
  case XK_space:
    return Key::Space;
  case XK_Return:
  case XK_KP_Enter:
    return Key::Enter;
  case XK_Escape:
    return Key::Escape;
  case XK_BackSpace:
    return Key::Backspace;
  case XK_Tab:
  // X commonly sends this keysym for Tab with Shift held; the Shift itself shows in KeyStateFrom.
  case XK_ISO_Left_Tab:
    return Key::Tab;
  case XK_Delete:
  case XK_KP_Delete:
    return Key::Delete;
  case XK_Insert:
    return Key::Insert;
  case XK_Home:
    return Key::Home;
  case XK_End:
    return Key::End;
  case XK_Prior:
    return Key::PageUp;
  case XK_Next:
    return Key::PageDown;
  case XK_Left:
    return Key::Left;
  case XK_Right:
    return Key::Right;
  case XK_Up:
    return Key::Up;
  case XK_Down:
    return Key::Down;
  case XK_Shift_L:
  case XK_Shift_R:
    return Key::Shift;
  case XK_Control_L:
  case XK_Control_R:
    return Key::Control;
  case XK_Alt_L:
  case XK_Alt_R:
  case XK_Meta_L:
  case XK_Meta_R:
    return Key::Alt;
  default:
    return Key::None;
  }
}

std::uint32_t KeyStateFrom(unsigned state) {
  std::uint32_t keys = 0;
  if (state & Button1Mask) keys |= KeyState::LeftButton;
  // X numbers the middle button 2 and the right one 3.
  if (state & Button3Mask) keys |= KeyState::RightButton;
  if (state & Button2Mask) keys |= KeyState::MiddleButton;
  if (state & ShiftMask) keys |= KeyState::Shift;
  if (state & ControlMask) keys |= KeyState::Control;
  return keys;
}

unsigned ButtonMask(unsigned button) {
  switch (button) {
  case Button1:
    return Button1Mask;
  case Button2:
    return Button2Mask;
  case Button3:
    return Button3Mask;
  default:
    return 0;
  }
}

} // namespace korvel::window
