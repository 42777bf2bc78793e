#pragma once

#include <cairo.h>
#include <vector>

// The editor's look: palette, lazily built gradients, the four embedded font faces and
// the icon glyph strings. Every pattern and face is owned here and destroyed with the
// skin; controls only borrow them. User-interface thread only.
class EditorSkin {
public:
  EditorSkin();
  ~EditorSkin();
  EditorSkin(const EditorSkin&) = delete;
  EditorSkin& operator=(const EditorSkin&) = delete;

  // Components above 1 are read as 0..255 and divided by 255, so both notations work
  // (exactly 1 stays 1.0). An alpha below 1 gives an RGBA pattern, otherwise opaque RGB.
  cairo_pattern_t* MakeColor(double r, double g, double b, double a);
  // A linear gradient owned by the skin; the caller adds the colour stops.
  cairo_pattern_t* MakeLinearGradient(double x0, double y0, double x1, double y1);

  // Turns embedded font `index` (0..3) into a cairo face stored at that position.
  void LoadEmbeddedFont(int index);

  cairo_font_face_t* TextFont() const { return fontFaces[0]; }
  cairo_font_face_t* SpareFont() const { return fontFaces[1]; }
  cairo_font_face_t* HeadlineFont() const { return fontFaces[2]; }
  cairo_font_face_t* IconFont() const { return fontFaces[3]; }
  // The family name a face was registered under ("" outside 0..3).
  static const char* FontFamily(int index);

  // Built on the first call; later calls return the same pattern whatever height they pass.
  cairo_pattern_t* FasciaGradient(int height);
  cairo_pattern_t* BackgroundGradient(int height);
  // A further background gradient over `height` pixels, for an editor laid out again at another
  // pixel density; the skin owns it like the first.
  cairo_pattern_t* MakeBackgroundGradient(int height);

  struct Rgb {
    double r, g, b;
  };

  const char* const textEntryFont = "Work Sans Medium";
  const Rgb baseColor{58.0 / 255.0, 64.0 / 255.0, 76.0 / 255.0};
  const Rgb accentColor{1.0, 125.0 / 255.0, 60.0 / 255.0};

  // Palette; the text of each entry tells where the editor uses it.
  cairo_pattern_t* baseColorPattern = nullptr;
  cairo_pattern_t* transparent = nullptr;
  cairo_pattern_t* buttonShadow = nullptr;
  cairo_pattern_t* buttonHighlight = nullptr;
  cairo_pattern_t* accent = nullptr;
  cairo_pattern_t* productNameColor = nullptr;
  cairo_pattern_t* labelText = nullptr;
  cairo_pattern_t* darkText = nullptr;
  cairo_pattern_t* nearBlack = nullptr;
  cairo_pattern_t* white = nullptr;
  cairo_pattern_t* steel = nullptr;
  cairo_pattern_t* midGrey = nullptr;

  // Pictures of the icon font (IconFont), one character each.
  static constexpr const char* glyphKnobCap = "A";
  static constexpr const char* glyphInOut = "b";
  static constexpr const char* glyphLowShelf = "_";
  static constexpr const char* glyphBell = "a";
  static constexpr const char* glyphHighShelf = "`";
  static constexpr const char* glyphHighPass = "R";
  static constexpr const char* glyphPhase = "Y";
  static constexpr const char* glyphLogo = "^";
  static constexpr const char* glyphPrevious = "P";
  static constexpr const char* glyphNext = "Q";
  static constexpr const char* glyphSave = "O";
  static constexpr const char* glyphPower = "]";

private:
  std::vector<cairo_pattern_t*> patterns;
  cairo_font_face_t* fontFaces[4] = {nullptr, nullptr, nullptr, nullptr};
  cairo_pattern_t* fasciaGradient = nullptr;
  cairo_pattern_t* backgroundGradient = nullptr;
};
