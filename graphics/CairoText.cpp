/*
 * Passes text through MakeValidUtf8 before cairo sees it, leaving the caller's text untouched.
 */
#include "graphics/CairoText.h"

#include "platform/window/Utf8.h"

std::string CairoSafeText(std::string_view text) {
  return korvel::window::MakeValidUtf8(text);
}

void ShowTextSafely(cairo_t* cr, std::string_view text) {
  cairo_show_text(cr, CairoSafeText(text).c_str());
}
