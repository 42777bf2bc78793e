#pragma once

// X's keys, modifier states and buttons in the window-system layer's terms.

#include "platform/window/WindowTypes.h"

#include <cstdint>

namespace korvel::window {

// Our key for an X keysym; Key::None for keys we have no name for.
Key KeyFromKeysym(unsigned long sym);
// KeyState bits for an X modifier and button state.
std::uint32_t KeyStateFrom(unsigned state);
// The X state bit of a pointer button (Button1 to Button3), 0 for the others.
unsigned ButtonMask(unsigned button);

} // namespace korvel::window
