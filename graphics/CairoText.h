#pragma once

// Text for cairo. cairo puts a context into an error state on invalid UTF-8 and
// draws nothing more with it, so text from outside (preset names from a state
// chunk, file names) goes through these, which show invalid bytes as U+FFFD.
// DrawCenteredText does the same for every text it is given.

#include <cairo/cairo.h>
#include <string>
#include <string_view>

std::string CairoSafeText(std::string_view text);
void ShowTextSafely(cairo_t* cr, std::string_view text);
