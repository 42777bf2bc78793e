#include "resources/fonts/EmbeddedFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include <gtest/gtest.h>
#include <string>

namespace {

using korvel::fonts::GetEmbeddedFont;

class FreeTypeFace : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(FT_Init_FreeType(&library), 0); }
  void TearDown() override {
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  void Load(int index) {
    const auto font = GetEmbeddedFont(index);
    ASSERT_NE(font.data, nullptr);
    ASSERT_EQ(FT_New_Memory_Face(library, font.data, static_cast<FT_Long>(font.size), 0, &face), 0);
  }
  // The full font name (name id 4) as stored in the file.
  std::string FullName() const {
    for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face); ++i) {
      FT_SfntName name;
      if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != 4) continue;
      if (name.platform_id == 1)
        return std::string(reinterpret_cast<char*>(name.string), name.string_len);
      if (name.platform_id == 3) { // UTF-16BE; the names here are ASCII
        std::string text;
        for (FT_UInt k = 1; k < name.string_len; k += 2)
          text += static_cast<char>(name.string[k]);
        return text;
      }
    }
    return {};
  }

  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

// Each embedded file is the face the skin names it after.
TEST_F(FreeTypeFace, EveryEmbeddedFileIsTheNamedFace) {
  for (int index = 0; index < korvel::fonts::kEmbeddedFontCount; ++index) {
    SCOPED_TRACE(index);
    Load(index);
    EXPECT_EQ(FullName(), GetEmbeddedFont(index).family);
    FT_Done_Face(face);
    face = nullptr;
  }
}

TEST(EmbeddedFonts, IndexOutsideTheTableGivesNoData) {
  for (int index : {-1, korvel::fonts::kEmbeddedFontCount}) {
    EXPECT_EQ(GetEmbeddedFont(index).data, nullptr);
    EXPECT_EQ(GetEmbeddedFont(index).size, 0u);
  }
}

struct IconGlyph {
  char character;
  long advance;
  long xMin, xMax, yMin, yMax; // ink box in font units
};

// The picture placement of the icon font: baseline glyphs reach 760 units, the
// knob cap, phase sign and logo have their own boxes.
TEST_F(FreeTypeFace, IconFontKeepsCharactersAdvancesAndPlacement) {
  Load(3);
  EXPECT_EQ(face->units_per_EM, 1000);
  constexpr long kAny = -1;
  const IconGlyph glyphs[] = {
      {'A', 995, 100, 896, -55, 748},  {'b', 3334, kAny, kAny, 0, 760},
      {'_', 1862, kAny, kAny, 0, 760}, {'a', 1335, kAny, kAny, 0, 760},
      {'`', 1862, kAny, kAny, 0, 760}, {'R', 1856, kAny, kAny, 0, 760},
      {'Y', 1000, 0, 1000, 0, 1000},   {'^', 1722, 203, 1520, 140, 620},
      {'P', 503, kAny, kAny, 0, 760},  {'Q', 503, kAny, kAny, 0, 760},
      {'O', 830, kAny, kAny, 0, 760},  {']', 729, kAny, kAny, 0, 760},
  };
  for (const auto& g : glyphs) {
    SCOPED_TRACE(g.character);
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(g.character));
    ASSERT_NE(index, 0u);
    ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE), 0);
    EXPECT_EQ(face->glyph->metrics.horiAdvance, g.advance);
    const auto& m = face->glyph->metrics;
    const long xMin = m.horiBearingX, xMax = m.horiBearingX + m.width;
    const long yMax = m.horiBearingY, yMin = m.horiBearingY - m.height;
    // Round pens and polygon flutes land within a few units of the drawn box.
    constexpr long kTolerance = 6;
    EXPECT_NEAR(yMin, g.yMin, kTolerance);
    EXPECT_NEAR(yMax, g.yMax, kTolerance);
    if (g.xMin != kAny) {
      EXPECT_NEAR(xMin, g.xMin, kTolerance);
      EXPECT_NEAR(xMax, g.xMax, kTolerance);
    }
    EXPECT_GE(xMin, 0);
    EXPECT_LE(xMax, g.advance);
  }
}

} // namespace
