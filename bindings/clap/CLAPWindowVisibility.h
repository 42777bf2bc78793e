#pragma once

#include "platform/window/WindowTypes.h"

namespace korvel::window {
class X11Screen;
}

// Maps (shown) or unmaps one X window of ours on `screen`: the host's show and hide of an
// embedded editor. Apart from the editor's code, whose names Xlib's macros would clash with.
// [main]
void SetX11WindowShown(korvel::window::X11Screen& screen, korvel::window::WindowHandle window,
                       bool shown);
