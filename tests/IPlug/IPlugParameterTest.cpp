/*
 * Checks a single parameter record: how its definition settles range, precision and kind, how
 * plain and normalized values convert, and how a value becomes text. Values pass through clamping
 * before they are stored, so most tests set a value and read back what was kept. Display texts
 * form a table searched in order of insertion, and a number with its unit label is used where the
 * table gives no text.
 */
#include "IPlug/IPlugParameter.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(IPlugParameter, DefineDoubleDerivesPrecisionFromStep) {
  struct Case {
    double step;
    int precision;
  };
  for (const Case& c : {Case{1.0, 0}, Case{0.1, 1}, Case{0.25, 2}, Case{0.01, 2},
                        Case{0.0001234, 6}, Case{2.0, 0}}) {
    IPlugParameter p;
    p.DefineDouble("Gain", 0.0, -12.0, 12.0, c.step, "dB", "", 1.0);
    EXPECT_EQ(p.DisplayPrecision(), c.precision) << "step " << c.step;
  }
}

TEST(IPlugParameter, DefineDoubleStoresRangeAndKeepsInvariants) {
  IPlugParameter gain;
  gain.DefineDouble("Gain", 0.0, -12.0, 12.0, 0.1, "dB", "Group", 1.0);
  EXPECT_EQ(gain.Kind(), ParameterKind::Double);
  EXPECT_DOUBLE_EQ(gain.MaxValue(), 12.0);
  EXPECT_DOUBLE_EQ(gain.MinValue(), -12.0);
  EXPECT_STREQ(gain.Label(), "dB");
  EXPECT_DOUBLE_EQ(gain.Value(), 0.0);

  IPlugParameter narrow;
  // The maximum 0.5 lies below the minimum 1.0, so it becomes 1.0 + 0.5 = 1.5 and the range never
  // has zero or negative width.
  narrow.DefineDouble("Narrow", 1.0, 1.0, 0.5, 0.5, "", "", 0.0);
  EXPECT_DOUBLE_EQ(narrow.MaxValue(), 1.5) << "maximum raised to min + step";
  EXPECT_DOUBLE_EQ(narrow.Shape(), 1.0) << "shape 0 keeps the fresh record's 1";

  // A record defined twice keeps its first kind.
  IPlugParameter twice;
  twice.DefineBool("Switch", true);
  // The second definition still updates the other fields, as the new shape shows; the kind alone
  // stays Bool.
  twice.DefineDouble("Switch", 0.0, 0.0, 10.0, 1.0, "", "", 3.0);
  EXPECT_EQ(twice.Kind(), ParameterKind::Bool);
  EXPECT_DOUBLE_EQ(twice.Shape(), 3.0);
}

// Longer texts are cut, not rejected, and remain terminated, since strlen finds the end at 31.
TEST(IPlugParameter, TextsAreCutTo31Bytes) {
  const std::string longText(40, 'x');
  IPlugParameter p;
  p.DefineDouble(longText.c_str(), 0.0, 0.0, 1.0, 0.1, longText.c_str(), "", 1.0);
  p.AddDisplayText(3, longText.c_str());
  EXPECT_EQ(std::strlen(p.Name()), 31u);
  EXPECT_EQ(std::strlen(p.Label()), 31u);
  EXPECT_EQ(std::strlen(p.DisplayTextFor(3)), 31u);
}

TEST(IPlugParameter, NormalizedMappingWithShapeSnappingAndClamping) {
  IPlugParameter curved;
  curved.DefineDouble("Curved", 0.0, 0.0, 10.0, 0.01, "", "", 2.0);
  // Shape 2 squares the normalized position: 0.5 * 0.5 * 10 = 2.5. ToNormalized takes the root, so
  // 2.5 / 10 = 0.25 leads back to 0.5.
  curved.SetFromNormalized(0.5);
  EXPECT_DOUBLE_EQ(curved.Value(), 2.5);
  EXPECT_DOUBLE_EQ(curved.ToNormalized(2.5), 0.5);
  EXPECT_DOUBLE_EQ(curved.Normalized(), 0.5);
  EXPECT_DOUBLE_EQ(curved.FromNormalized(1.0), 10.0);

  IPlugParameter toggle;
  toggle.DefineBool("Toggle", false);
  toggle.SetFromNormalized(0.49);
  EXPECT_DOUBLE_EQ(toggle.Value(), 0.0);
  toggle.SetFromNormalized(0.5);
  EXPECT_DOUBLE_EQ(toggle.Value(), 1.0) << "halves snap upwards";

  IPlugParameter unit;
  unit.DefineDouble("Unit", 0.5, 0.0, 1.0, 0.01, "", "", 1.0);
  // Input outside 0..1 is clamped on the way in, and ToNormalized clamps plain values outside the
  // range in the same way.
  unit.SetFromNormalized(1.2);
  EXPECT_DOUBLE_EQ(unit.Value(), 1.0);
  EXPECT_DOUBLE_EQ(unit.ToNormalized(-5.0), 0.0);
  EXPECT_DOUBLE_EQ(unit.ToNormalized(7.0), 1.0);
}

// NaN leaves the stored value alone, here the default 3.0, while infinities and values out of
// range move to the nearest limit. Both setters have to keep this rule, because the audio code and
// the saved state read the stored value.
TEST(IPlugParameter, NeverStoresNonFiniteOrOutOfRangeValues) {
  struct Case {
    const char* what;
    double input;
    bool normalized;
    double expected;
  };
  // Range -12..12 with shape 2: a normalized value below 0 would give NaN unclamped.
  for (const Case& c :
       {Case{"normalized NaN ignored", kNaN, true, 3.0},
        Case{"normalized below 0", -0.5, true, -12.0}, Case{"normalized +inf", kInf, true, 12.0},
        Case{"normalized -inf", -kInf, true, -12.0}, Case{"plain NaN ignored", kNaN, false, 3.0},
        Case{"plain +inf", kInf, false, 12.0}, Case{"plain -inf", -kInf, false, -12.0},
        Case{"plain above range", 20.0, false, 12.0}}) {
    IPlugParameter p;
    p.DefineDouble("Gain", 3.0, -12.0, 12.0, 0.1, "dB", "", 2.0);
    if (c.normalized)
      p.SetFromNormalized(c.input);
    else
      p.SetValue(c.input);
    EXPECT_DOUBLE_EQ(p.Value(), c.expected) << c.what;
  }
  IPlugParameter p;
  p.DefineDouble("Gain", 3.0, -12.0, 12.0, 0.1, "dB", "", 2.0);
  // A conversion has no earlier value to fall back on, so NaN becomes 0 instead of being passed
  // on.
  EXPECT_DOUBLE_EQ(p.ToNormalized(kNaN), 0.0);
}

TEST(IPlugParameter, FormatValuePrintsNumbersAsShown) {
  struct Case {
    double step;
    bool hertz;
    double value;
    const char* text;
    const char* unit;
  };
  for (const Case& c : {
           Case{1.0, false, 2.5, "3", "dB"},   // halves round away from zero
           Case{1.0, false, -2.5, "-3", "dB"}, //
           Case{1.0, false, -0.4, "0", "dB"},  // no "-0"
           Case{0.1, false, 4.1, "4.1", "dB"},
           Case{0.25, false, -1.5, "-1.50", "dB"},
           Case{0.1, true, 0.3, "300", "Hz"},
           Case{0.1, true, 0.999, "999", "Hz"},
           Case{0.1, true, 1.0, "1.0", "kHz"},
           Case{0.1, true, 15.2, "15.2", "kHz"},
       }) {
    IPlugParameter p;
    p.DefineDouble("Freq", 0.0, -20.0, 20.0, c.step, "dB", "", 1.0);
    p.SetHertzDisplay(c.hertz);
    // FormatValue takes the value as an argument, but UnitLabel reads the stored one, so it must
    // be set for the two to agree.
    p.SetValue(c.value);
    EXPECT_EQ(p.FormatValue(c.value, false, true), c.text) << c.value;
    EXPECT_STREQ(p.UnitLabel(), c.unit) << c.value;
  }
}

TEST(IPlugParameter, FormatValueOfNormalizedInputAndSmallBuffers) {
  IPlugParameter p;
  p.DefineDouble("Gain", 0.0, -12.0, 12.0, 0.1, "dB", "", 1.0);
  EXPECT_EQ(p.FormatValue(0.75, true, false), "6.0");

  char small[4];
  std::memset(small, 'z', sizeof small);
  // "-11.5" needs five characters and a terminator; four bytes leave room for three characters.
  p.FormatValue(-11.5, false, small, sizeof small, false);
  EXPECT_STREQ(small, "-11") << "cut to the buffer and terminated";

  // Huge values have no display text and print without overflowing anything.
  p.AddDisplayText(0, "zero");
  // The value is far outside -12..12, yet it is printed as given: formatting does not clamp plain
  // input.
  EXPECT_EQ(p.FormatValue(1e300, false, true).substr(0, 4), "1000");
}

// DefineBool has already added "off" and "on", so the two added here are entries 2 and 3.
// Formatting takes the first entry for a value and so still gives the lower-case texts, while a
// search by text can reach the later ones.
TEST(IPlugParameter, BoolWithDuplicateDisplayTexts) {
  IPlugParameter p;
  p.DefineBool("Bypass", true);
  p.AddDisplayText(0, "Off");
  p.AddDisplayText(1, "On");

  EXPECT_EQ(p.DisplayTextCount(), 4);
  EXPECT_EQ(p.FormatValue(1.0, false, true), "on");
  EXPECT_EQ(p.FormatValue(0.0, false, true), "off");
  EXPECT_EQ(p.FormatValue(1.0, false, false), "1");
  EXPECT_EQ(p.FormatValue(0.0, true, true), "off");
  EXPECT_STREQ(p.UnitLabel(), "");

  int value = -1;
  EXPECT_TRUE(p.ValueForDisplayText("Off", &value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(p.ValueForDisplayText("on", &value));
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(p.ValueForDisplayText("ON", &value)) << "case-sensitive";
  // A failed search leaves the caller's variable as the previous hit set it.
  EXPECT_EQ(value, 1);

  EXPECT_STREQ(p.DisplayTextAt(2, &value), "Off");
  EXPECT_EQ(value, 0);
  EXPECT_STREQ(p.DisplayTextAt(3, nullptr), "On");
  EXPECT_STREQ(p.DisplayTextAt(4, &value), "");
  EXPECT_STREQ(p.DisplayTextFor(7), "");
}

// An empty entry counts as found but supplies no text, so the number and label take over. With a
// real text, as for 3, the label is empty so that no unit follows the word.
TEST(IPlugParameter, EmptyDisplayTextFallsBackToNumberAndLabel) {
  IPlugParameter p;
  p.DefineDouble("Mode", 2.0, 0.0, 3.0, 1.0, "st", "", 1.0);
  EXPECT_STREQ(p.UnitLabel(), "st") << "no table: the label";
  p.AddDisplayText(2, "");
  p.AddDisplayText(2, "Two"); // never consulted: the first entry for 2 decides
  p.AddDisplayText(3, "Three");

  EXPECT_EQ(p.FormatValue(2.0, false, true), "2");
  EXPECT_STREQ(p.UnitLabel(), "st");
  // 3.7 becomes 3 for the lookup, so it finds the entry for 3 rather than rounding to 4.
  EXPECT_EQ(p.FormatValue(3.7, false, true), "Three") << "value truncated toward zero";
  p.SetValue(3.0);
  EXPECT_STREQ(p.UnitLabel(), "");
  EXPECT_FALSE(IPlugParameter().ValueForDisplayText("Two", nullptr)) << "empty table";
}

} // namespace
