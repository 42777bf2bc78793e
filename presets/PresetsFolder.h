#pragma once

#include <string>

// Where the user's presets live: the XDG documents directory (XDG_DOCUMENTS_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs, else $HOME/Documents) followed by "Pellwick/Korvel/presets".
// Without a home directory the relative folder "Korvel/presets" is used.
namespace PresetsFolder {

std::string Default();

// The documents directory alone, or "" when there is no home directory.
std::string DocumentsDirectory();

} // namespace PresetsFolder
