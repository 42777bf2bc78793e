#pragma once

#include "platform/aax/AAX.h"

// The module's editor windows live on the host's window system, as windows of a plug-in live on
// the desktop its host runs on. A host that shows editors answers AAX_IID_WindowSystem on the
// object it gives ACFStartup with its korvel::window::WindowSystem; the module installs that as
// its current window system before it builds an instance or an editor object, so the editor
// sizes itself from the host's screen and opens inside the host's windows.
inline constexpr AAX_UID AAX_IID_WindowSystem = {
    0x4B52564C, 0x0002, 0x0002, {0x8C, 0x3E, 0x50, 0x57, 0x43, 0x4B, 0x01, 0x02}};

// Installs the window system the host offers, or removes the one installed earlier when the
// host offers none. Called before an instance or an editor object is built.
// [setup thread]
void UseHostWindowSystem();
