#pragma once

// The standard folders of the desktop session. Each returns an empty path when
// it cannot be determined.

#include <filesystem>

namespace korvel::window {

// The running program's executable file.
std::filesystem::path HostProgramFile();
// The file of the loaded module (shared library or program) that contains `address`.
std::filesystem::path ModuleFileContaining(const void* address);
// The user's desktop and documents folders: the XDG user directory when one is
// configured, otherwise $HOME/Desktop and $HOME/Documents.
std::filesystem::path DesktopFolder();
std::filesystem::path DocumentsFolder();
// Application data: the first system data folder ($XDG_DATA_DIRS, else
// /usr/local/share) when `system` is true, otherwise the user's own
// ($XDG_DATA_HOME, else $HOME/.local/share).
std::filesystem::path ApplicationDataFolder(bool system);

} // namespace korvel::window
