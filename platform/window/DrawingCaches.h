#pragma once

namespace korvel::window {

// Frees cairo's and fontconfig's process-wide caches (font lookups made by
// name). Only for the very end of a program, once no cairo object is alive:
// leak checkers otherwise report the caches' contents.
void ReleaseDrawingCaches();

} // namespace korvel::window
