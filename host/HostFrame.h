#pragma once

#include "platform/window/WindowTypes.h"

#include <string>

namespace korvel::window {
class WindowSystem;
}

// The host's plug-in window on a real display: a top-level window titled with the plug-in's
// name, grey behind the editor. The desktop's close button (WM_DELETE_WINDOW) only marks it as
// asked to close, so the host can close the editor before the window goes.
namespace HostFrame {

// None when the window cannot be made.
// [ui thread]
korvel::window::WindowHandle Create(korvel::window::WindowSystem& system, const std::string& title,
                                    int width, int height);
// [ui thread]
bool CloseRequested(const korvel::window::WindowSystem& system, korvel::window::WindowHandle frame);

} // namespace HostFrame
