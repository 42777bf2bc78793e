/*
 * Checks the text form of a preset in both directions: writing a PresetData as one line of
 * comma-terminated fields, and reading such a line back. Writing is compared with exact strings,
 * and a round trip measures the precision that survives. Reading is driven by a table, where each
 * row's text is parsed for 4 parameters and the result compared with the strings, values and size
 * in that row. The rows cover short, overlong and malformed input as well as a complete line.
 */
#include "presets/PresetFile.h"

#include <cctype>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(PresetFile, FormatsEveryFieldFollowedByACommaWithStreamNotation) {
  const PresetData preset{"Default",
                          "unused",
                          "unused",
                          {0.5, 0.5, 0.5, 3.8 / 7.7, 0.5, 0.5, 0.5, 0, 0, 0, 0, 0, 0, 0, 0.5, 0}};
  EXPECT_EQ(PresetFile::Format(preset),
            "Default,unused,unused,0.5,0.5,0.5,0.493506,0.5,0.5,0.5,0,0,0,0,0,0,0,0.5,0,");

  // Six significant digits turn 0.1234567 into 0.123457, and an exponent below -4 switches to
  // scientific form, so 0.00001 becomes 1e-05.
  const PresetData small{"n", "a", "b", {1.0 / 3.0, 0.00001, 1.0, 0.1234567, 1e-7}};
  EXPECT_EQ(PresetFile::Format(small), "n,a,b,0.333333,1e-05,1,0.123457,1e-07,");
  // With no values left to write, the three commas are the ends of the three empty strings.
  EXPECT_EQ(PresetFile::Format(PresetData{}), ",,,");
}

TEST(PresetFile, RoundTripKeepsStringsAndSixSignificantDigits) {
  PresetData preset{"Warm Bus", "first note", "second", {}};
  // The wrap keeps the values inside 0 to 1, because Parse clamps anything larger: i = 8 gives
  // 1.1111103, stored as 0.1111103.
  for (int i = 0; i < 16; ++i)
    preset.values.push_back(std::fmod(0.1234567 * (i + 1), 1.0));
  const PresetData read = PresetFile::Parse(PresetFile::Format(preset), 16);
  EXPECT_EQ(read.name, preset.name);
  EXPECT_EQ(read.note1, preset.note1);
  EXPECT_EQ(read.note2, preset.note2);
  ASSERT_EQ(read.values.size(), 16u);
  for (std::size_t i = 0; i < 16; ++i)
    // Six significant digits: the error is at most half a unit of the sixth digit.
    EXPECT_NEAR(read.values[i], preset.values[i], 5e-6 * preset.values[i]) << "value " << i;
}

struct ParseCase {
  const char* label;
  std::string text;
  std::string name, note1, note2;
  std::vector<double> values; // what the first values must be; the rest must be 0
  // Parse fills short lines up to the requested 4 but keeps surplus values, so this is 5 for the
  // CR LF row and 6 for the row with six numbers.
  std::size_t size;           // expected number of values
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* out) {
  *out << c.label;
}

class PresetFileParse : public testing::TestWithParam<ParseCase> {};

TEST_P(PresetFileParse, ReadsTheFirstLine) {
  const ParseCase& c = GetParam();
  const PresetData read = PresetFile::Parse(c.text, 4);
  EXPECT_EQ(read.name, c.name);
  EXPECT_EQ(read.note1, c.note1);
  EXPECT_EQ(read.note2, c.note2);
  // Must be an ASSERT, since a wrong size would make the value loop below meaningless.
  ASSERT_EQ(read.values.size(), c.size);
  for (std::size_t i = 0; i < read.values.size(); ++i) {
    const double expected = i < c.values.size() ? c.values[i] : 0.0;
    EXPECT_EQ(read.values[i], expected) << "value " << i;
    // Negative zero compares equal to 0.0, so the check above cannot catch it; the input "-0"
    // needs this one.
    EXPECT_FALSE(std::signbit(read.values[i])) << "value " << i;
  }
}

// The first three fields are strings whatever they hold, so in "a,b,n1,n2,0.5," the text n2 lands
// in the first value and reads as 0, and 0.5 becomes the second.
INSTANTIATE_TEST_SUITE_P(
    Files, PresetFileParse,
    testing::Values(
        ParseCase{"complete", "P,a,b,0.5,0.25,1,0,", "P", "a", "b", {0.5, 0.25, 1, 0}, 4},
        ParseCase{"line feed after the last comma",
                  "P,a,b,0.5,0.25,1,0,\n",
                  "P",
                  "a",
                  "b",
                  {0.5, 0.25, 1, 0},
                  4},
        ParseCase{"no last comma", "P,a,b,0.5,0.25,1,0", "P", "a", "b", {0.5, 0.25, 1, 0}, 4},
        ParseCase{"only a name", "Lonely", "Lonely", "", "", {}, 4},
        ParseCase{"empty file", "", "", "", "", {}, 4},
        // A Windows line end leaves a lone carriage return as a fifth, non-numeric value.
        ParseCase{
            "CR LF line end", "P,a,b,0.5,0.25,1,0,\r\n", "P", "a", "b", {0.5, 0.25, 1, 0, 0}, 5},
        ParseCase{"carriage return after digits", "P,a,b,0.5\r", "P", "a", "b", {0.5}, 4},
        ParseCase{"further lines ignored", "P,a,b,0.5,\nQ,c,d,1,1,1,1,\n", "P", "a", "b", {0.5}, 4},
        ParseCase{"comma in the name shifts fields", "a,b,n1,n2,0.5,", "a", "b", "n1", {0, 0.5}, 4},
        ParseCase{"empty fields", "P,,,,0.5,", "P", "", "", {0, 0.5}, 4},
        ParseCase{"more values than parameters kept",
                  "P,a,b,0.1,0.2,0.3,0.4,0.5,0.6,",
                  "P",
                  "a",
                  "b",
                  {0.1, 0.2, 0.3, 0.4, 0.5, 0.6},
                  6},
        ParseCase{"strtod prefixes, space and hex",
                  "P,a,b,0.5junk, 0.25,0x1p-3,.75e0x",
                  "P",
                  "a",
                  "b",
                  {0.5, 0.25, 0.125, 0.75},
                  4},
        ParseCase{"not numbers", "P,a,b,abc,-,e5,", "P", "a", "b", {0, 0, 0}, 4},
        ParseCase{"not finite", "P,a,b,nan,inf,-inf,1e999,", "P", "a", "b", {0, 0, 0, 0}, 4},
        ParseCase{
            "out of range clamped", "P,a,b,-0.5,1.5,-1e999,-0,", "P", "a", "b", {0, 1, 0, 0}, 4}),
    [](const testing::TestParamInfo<ParseCase>& info) {
      // GoogleTest accepts only letters, digits and underscores here, so "CR LF line end" becomes
      // CR_LF_line_end. Labels must still differ after this replacement, or the test names
      // collide.
      std::string name;
      for (const char* p = info.param.label; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

} // namespace
