/*
 * Checks the skin's colours, gradients, fonts and icon glyphs by reading the cairo and FreeType
 * objects back as numbers and names, without drawing anything. Each test makes its own EditorSkin,
 * and the patterns and faces it gets are borrowed, so they are used while that skin lives and are
 * not destroyed here. The last test is the exception: it takes references of its own, so that it
 * can count what is left once the skin is gone.
 */
#include "editor/EditorSkin.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Rgba {
  double r, g, b, a;
};

// The channels start at -1, which no cairo colour can hold because cairo clamps to 0..1. A pattern
// that is not a solid colour therefore fails the status check and the caller's comparisons too.
// The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
Rgba SolidColor(cairo_pattern_t* pattern) {
  Rgba c{-1, -1, -1, -1};
  EXPECT_EQ(cairo_pattern_get_rgba(pattern, &c.r, &c.g, &c.b, &c.a), CAIRO_STATUS_SUCCESS);
  return c;
}

struct Stop {
  double offset, r, g, b, a;
};

// If cairo refuses the pattern, the count stays 0 and the result is empty, so callers assert the
// size before they index. Cairo keeps stops sorted by offset, whatever order they were added in.
std::vector<Stop> Stops(cairo_pattern_t* pattern) {
  int count = 0;
  EXPECT_EQ(cairo_pattern_get_color_stop_count(pattern, &count), CAIRO_STATUS_SUCCESS);
  std::vector<Stop> stops(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Stop& s = stops[static_cast<std::size_t>(i)];
    cairo_pattern_get_color_stop_rgba(pattern, i, &s.offset, &s.r, &s.g, &s.b, &s.a);
  }
  return stops;
}

TEST(EditorSkin, MakeColorReadsBothNotationsAndChoosesOpacityFromAlpha) {
  EditorSkin skin;
  struct Case {
    double r, g, b, a;
    Rgba expected;
  };
  // Each channel is read by itself: above 1 it is divided by 255, otherwise it is taken as it
  // stands. In the fourth case 0.5 stays 0.5, 255 becomes 1.0 and 2 becomes 2/255. Alpha is not
  // divided; 1.5 ends up as 1.0.
  const Case cases[] = {
      {47, 153, 168, 1, {47 / 255.0, 153 / 255.0, 168 / 255.0, 1.0}},
      {1, 1, 1, 1, {1.0, 1.0, 1.0, 1.0}}, // exactly 1 is not divided
      {0, 0, 0, 0, {0.0, 0.0, 0.0, 0.0}}, // transparent, not opaque black
      {0.5, 255, 2, 0.3, {0.5, 1.0, 2 / 255.0, 0.3}},
      {0.2, 0.4, 0.6, 1.5, {0.2, 0.4, 0.6, 1.0}},
  };
  for (const Case& c : cases) {
    const Rgba got = SolidColor(skin.MakeColor(c.r, c.g, c.b, c.a));
    EXPECT_DOUBLE_EQ(got.r, c.expected.r);
    EXPECT_DOUBLE_EQ(got.g, c.expected.g);
    EXPECT_DOUBLE_EQ(got.b, c.expected.b);
    EXPECT_DOUBLE_EQ(got.a, c.expected.a);
  }
}

TEST(EditorSkin, PaletteHoldsTheNamedColours) {
  EditorSkin skin;
  struct Entry {
    const char* name;
    cairo_pattern_t* pattern;
    Rgba expected;
  };
  // The fields are read straight after construction, so the constructor must already have filled
  // the palette.
  const Entry entries[] = {
      {"transparent", skin.transparent, {0, 0, 0, 0}},
      {"buttonShadow", skin.buttonShadow, {0, 0, 0, 0.2}},
      {"accent", skin.accent, {1.0, 125 / 255.0, 60 / 255.0, 1}},
      {"productNameColor", skin.productNameColor, {47 / 255.0, 153 / 255.0, 168 / 255.0, 1}},
      {"labelText", skin.labelText, {0.7, 0.7, 0.7, 1}},
      {"midGrey", skin.midGrey, {64 / 255.0, 64 / 255.0, 64 / 255.0, 1}},
      {"steel", skin.steel, {0.5, 0.5, 0.53, 1}},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    const Rgba got = SolidColor(e.pattern);
    EXPECT_DOUBLE_EQ(got.r, e.expected.r);
    EXPECT_DOUBLE_EQ(got.g, e.expected.g);
    EXPECT_DOUBLE_EQ(got.b, e.expected.b);
    EXPECT_DOUBLE_EQ(got.a, e.expected.a);
  }
}

TEST(EditorSkin, GradientsAreBuiltOnceWhateverHeightLaterCallsPass) {
  EditorSkin skin;
  // The first call fixes the gradient. The later calls pass another height and must return the
  // same pointer, so the order of these calls matters.
  cairo_pattern_t* fascia = skin.FasciaGradient(190);
  EXPECT_EQ(skin.FasciaGradient(40), fascia);
  cairo_pattern_t* background = skin.BackgroundGradient(190);
  EXPECT_EQ(skin.BackgroundGradient(285), background);
  EXPECT_NE(fascia, background);

  // The end point still lies at 190, the height of the first call, and not at the 285 passed
  // afterwards.
  double x0, y0, x1, y1;
  cairo_pattern_get_linear_points(background, &x0, &y0, &x1, &y1);
  EXPECT_EQ(y1, 190.0);

  const auto f = Stops(fascia);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_DOUBLE_EQ(f[0].offset, 0.1);
  // This value is 91.2 / 255, and the red of the second stop below is 43.5 / 255. The tolerance
  // leaves room for rounding in the division.
  EXPECT_NEAR(f[0].b, 0.35764705882352943, 1e-12);
  EXPECT_DOUBLE_EQ(f[1].offset, 1.0);
  EXPECT_NEAR(f[1].r, 0.17058823529411765, 1e-12);
  const auto b = Stops(background);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_DOUBLE_EQ(b[0].offset, 0.1);
  EXPECT_DOUBLE_EQ(b[0].g, 0.232);
  EXPECT_DOUBLE_EQ(b[1].offset, 0.85);
  EXPECT_DOUBLE_EQ(b[1].b, 0.102);
}

// The faces come from the embedded files, not from whatever fontconfig would substitute.
TEST(EditorSkin, FacesAreTheEmbeddedFonts) {
  EditorSkin skin;
  struct Face {
    cairo_font_face_t* face;
    const char* fullName;
  };
  // The position in this list is also the number passed to FontFamily, so the order is part of
  // what is tested: text 0, spare 1, headline 2, icon 3.
  const Face faces[] = {{skin.TextFont(), "Work Sans SemiBold"},
                        {skin.SpareFont(), "Barlow Bold"},
                        {skin.HeadlineFont(), "Work Sans ExtraBold"},
                        {skin.IconFont(), "VIDuzod Regular"}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(faces[i].fullName);
    EXPECT_STREQ(EditorSkin::FontFamily(i), faces[i].fullName);
    ASSERT_EQ(cairo_font_face_get_type(faces[i].face), CAIRO_FONT_TYPE_FT);
    cairo_matrix_t size, identity;
    // Cairo hands out the FreeType face only through a scaled font. The size of 100 has no bearing
    // on the result, as just the names are read.
    cairo_matrix_init_scale(&size, 100, 100);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_t* scaled =
        cairo_scaled_font_create(faces[i].face, &size, &identity, options);
    // The locked face belongs to the scaled font, so its names must be read before the unlock, and
    // the unlock must come before the destroy.
    FT_Face ft = cairo_ft_scaled_font_lock_face(scaled);
    ASSERT_NE(ft, nullptr);
    EXPECT_EQ(std::string(ft->family_name) + " " + ft->style_name,
              i == 1 ? "Barlow Bold"
                     : (i == 3 ? "VIDuzod Regular" : std::string(faces[i].fullName)));
    cairo_ft_scaled_font_unlock_face(scaled);
    cairo_scaled_font_destroy(scaled);
    cairo_font_options_destroy(options);
  }
}

TEST(EditorSkin, IconGlyphsMeasureWithTheFontsAdvances) {
  EditorSkin skin;
  // Text is only measured here, so a surface of a few pixels is enough to get a context.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* cr = cairo_create(surface);
  cairo_font_options_t* options = cairo_font_options_create();
  // Metric hinting would round advances to whole pixels. With it off, the context reports the
  // font's own widths.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_set_font_face(cr, skin.IconFont());
  // At size 1000 an advance reads in thousandths of the em, so the knob cap's 995 means 0.995 em.
  cairo_set_font_size(cr, 1000);
  const std::pair<const char*, double> glyphs[] = {
      {EditorSkin::glyphKnobCap, 995},   {EditorSkin::glyphInOut, 3334},
      {EditorSkin::glyphLowShelf, 1862}, {EditorSkin::glyphPhase, 1000},
      {EditorSkin::glyphLogo, 1722},     {EditorSkin::glyphPower, 729}};
  for (const auto& [glyph, advance] : glyphs) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, glyph, &extents);
    EXPECT_NEAR(extents.x_advance, advance, 0.5) << glyph;
  }
  cairo_font_options_destroy(options);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// The skin drops exactly its own reference to every pattern and face it made: a test
// reference taken beforehand is the only one left afterwards.
TEST(EditorSkin, DestructionReleasesEveryPatternAndFaceOnce) {
  // Both lists stand outside the inner block so that the test's references outlive the skin.
  std::vector<cairo_pattern_t*> patterns;
  std::vector<cairo_font_face_t*> faces;
  {
    EditorSkin skin;
    for (cairo_pattern_t* p : {skin.accent, skin.transparent, skin.midGrey, skin.baseColorPattern,
                               skin.FasciaGradient(190), skin.BackgroundGradient(190),
                               skin.MakeLinearGradient(0, 0, 0, 10), skin.MakeColor(1, 2, 3, 1)})
      patterns.push_back(cairo_pattern_reference(p));
    for (cairo_font_face_t* f :
         {skin.TextFont(), skin.SpareFont(), skin.HeadlineFont(), skin.IconFont()})
      faces.push_back(cairo_font_face_reference(f));
    // One reference is the skin's and the other is the test's. This holds for the MakeColor and
    // MakeLinearGradient results as well, so the skin keeps hold of what those calls return.
    for (cairo_pattern_t* p : patterns)
      EXPECT_EQ(cairo_pattern_get_reference_count(p), 2u);
  }
  for (cairo_pattern_t* p : patterns) {
    // A count of 2 here would mean that the skin had kept its reference. The destroy that follows
    // drops the last one and frees the pattern.
    EXPECT_EQ(cairo_pattern_get_reference_count(p), 1u);
    cairo_pattern_destroy(p);
  }
  for (cairo_font_face_t* f : faces) {
    EXPECT_EQ(cairo_font_face_get_reference_count(f), 1u);
    cairo_font_face_destroy(f);
  }
}

} // namespace
