#include "graphics/CairoText.h"

#include "platform/window/Utf8.h"

std::string CairoSafeText(std::string_view text) {
  return korvel::window::MakeValidUtf8(text);
}

void ShowTextSafely(cairo_t* cr, std::string_view text) {
  cairo_show_text(cr, CairoSafeText(text).c_str());
}

void TextPathSafely(cairo_t* cr, std::string_view text) {
  cairo_text_path(cr, CairoSafeText(text).c_str());
}

void TextExtentsSafely(cairo_t* cr, std::string_view text, cairo_text_extents_t* extents) {
  cairo_text_extents(cr, CairoSafeText(text).c_str(), extents);
}
