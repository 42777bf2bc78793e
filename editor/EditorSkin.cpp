/*
 * Builds the editor's cairo patterns and font faces and releases them together. The constructor
 * fills four font slots, then the fixed palette; gradients follow on request. Colours and
 * gradients go through two factory methods that record each pattern in one list, which the
 * destructor walks, so callers must not destroy what they receive.
 */
#include "editor/EditorSkin.h"

#include "resources/fonts/EmbeddedFonts.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

const cairo_user_data_key_t kFreeTypeFaceKey{};

// Released by cairo when its last reference to the face goes, which may be after the skin
// itself is gone (cairo keeps recently used fonts); each face therefore has a FreeType
// library of its own, freed with it.
void ReleaseFreeTypeFace(void* data) {
  const FT_Face face = static_cast<FT_Face>(data);
  // The library is reached through the face's glyph slot, so it must be read before FT_Done_Face
  // frees that slot.
  const FT_Library library = face->glyph->library;
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

// Each component is judged alone: 153 becomes 0.6, while 0.7 passes unchanged.
double ColorComponent(double c) {
  return c > 1.0 ? c / 255.0 : c;
}

} // namespace

EditorSkin::EditorSkin() {
  for (int index = 0; index < 4; ++index)
    LoadEmbeddedFont(index);
  baseColorPattern = MakeColor(baseColor.r, baseColor.g, baseColor.b, 1.0);
  transparent = MakeColor(0, 0, 0, 0);
  buttonShadow = MakeColor(0, 0, 0, 0.2);
  buttonHighlight = MakeColor(1, 1, 1, 0.3);
  accent = MakeColor(accentColor.r, accentColor.g, accentColor.b, 1.0);
  productNameColor = MakeColor(47, 153, 168, 1.0);
  labelText = MakeColor(0.7, 0.7, 0.7, 1.0);
  darkText = MakeColor(0.1, 0.1, 0.1, 1.0);
  nearBlack = MakeColor(0.05, 0.05, 0.05, 1.0);
  white = MakeColor(1, 1, 1, 1.0);
  steel = MakeColor(0.5, 0.5, 0.53, 1.0);
  midGrey = MakeColor(64, 64, 64, 1.0);
}

EditorSkin::~EditorSkin() {
  for (cairo_pattern_t* pattern : patterns) {
    // A count of 0 marks cairo's static error object, which holds no reference to drop.
    if (pattern && cairo_pattern_get_reference_count(pattern) != 0) cairo_pattern_destroy(pattern);
  }
  for (cairo_font_face_t*& face : fontFaces) {
    if (face && cairo_font_face_get_reference_count(face) != 0) cairo_font_face_destroy(face);
    face = nullptr;
  }
}

cairo_pattern_t* EditorSkin::MakeColor(double r, double g, double b, double a) {
  r = ColorComponent(r);
  g = ColorComponent(g);
  b = ColorComponent(b);
  cairo_pattern_t* pattern =
      a < 1.0 ? cairo_pattern_create_rgba(r, g, b, a) : cairo_pattern_create_rgb(r, g, b);
  patterns.push_back(pattern);
  return pattern;
}

cairo_pattern_t* EditorSkin::MakeLinearGradient(double x0, double y0, double x1, double y1) {
  cairo_pattern_t* pattern = cairo_pattern_create_linear(x0, y0, x1, y1);
  patterns.push_back(pattern);
  return pattern;
}

const char* EditorSkin::FontFamily(int index) {
  return korvel::fonts::GetEmbeddedFont(index).family;
}

void EditorSkin::LoadEmbeddedFont(int index) {
  // A filled slot is kept, so a repeated call neither leaks nor replaces a face already lent out.
  if (index < 0 || index >= 4 || fontFaces[index]) return;
  const korvel::fonts::EmbeddedFont font = korvel::fonts::GetEmbeddedFont(index);
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) == 0) {
    // FreeType reads font.data in place, so those bytes must outlive the face.
    if (FT_New_Memory_Face(library, font.data, static_cast<FT_Long>(font.size), 0, &face) == 0) {
      cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
      // Success ties the FreeType face and library to the cairo face, so the early return must
      // skip the manual cleanup; on failure all three are released in reverse order of creation.
      if (cairo_font_face_set_user_data(cairoFace, &kFreeTypeFaceKey, face, ReleaseFreeTypeFace) ==
          CAIRO_STATUS_SUCCESS) {
        fontFaces[index] = cairoFace;
        return;
      }
      cairo_font_face_destroy(cairoFace);
      FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
  }
  // Without FreeType the text still draws, in whatever the system finds for the name.
  fontFaces[index] =
      cairo_toy_font_face_create(font.family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

cairo_pattern_t* EditorSkin::FasciaGradient(int height) {
  if (!fasciaGradient) {
    fasciaGradient = MakeLinearGradient(0, 0, 0, height);
    // Stops are fractions of the height: the first tenth stays at 1.2 times the base (red 58
    // becomes 69.6 of 255), then darkens to 0.75 times (43.5) at the bottom.
    cairo_pattern_add_color_stop_rgb(fasciaGradient, 0.1, baseColor.r * 1.2, baseColor.g * 1.2,
                                     baseColor.b * 1.2);
    cairo_pattern_add_color_stop_rgb(fasciaGradient, 1.0, baseColor.r * 0.75, baseColor.g * 0.75,
                                     baseColor.b * 0.75);
  }
  return fasciaGradient;
}

cairo_pattern_t* EditorSkin::BackgroundGradient(int height) {
  if (!backgroundGradient) backgroundGradient = MakeBackgroundGradient(height);
  return backgroundGradient;
}

// Leaves the cached gradient alone, so patterns handed out earlier stay valid; each call adds one
// more to the list.
cairo_pattern_t* EditorSkin::MakeBackgroundGradient(int height) {
  cairo_pattern_t* gradient = MakeLinearGradient(0, 0, 0, height);
  // With height 400 the fade runs from y = 40 to y = 340 and is flat outside that span.
  cairo_pattern_add_color_stop_rgb(gradient, 0.1, 0.23, 0.232, 0.235);
  cairo_pattern_add_color_stop_rgb(gradient, 0.85, 0.1, 0.101, 0.102);
  return gradient;
}
