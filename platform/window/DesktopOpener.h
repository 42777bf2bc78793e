#pragma once

// Hands a web address to the desktop's opener program. The program is started
// with an argument vector (program, url) and no shell, so nothing in the
// address is ever interpreted as a command.

#include <string>

namespace korvel::window {

// Runs `opener` (looked up on PATH) with `url` as its only argument and waits for
// it; true when it exited with status 0. Refuses (false) an empty address and
// one that starts with '-', which the opener would read as an option.
bool RunDesktopOpener(const std::string& url, const std::string& opener = "xdg-open");

} // namespace korvel::window
