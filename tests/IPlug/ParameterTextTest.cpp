#include "IPlug/ParameterText.h"

#include "IPlug/IPlugParameter.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

struct Case {
  const char* text;
  double shown;
  std::optional<double> plain; // nullopt: not read
};

void ExpectCases(const IPlugParameter& parameter, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    double plain = -123.0;
    const bool read = ParseParameterText(parameter, c.text, c.shown, plain);
    ASSERT_EQ(read, c.plain.has_value()) << '"' << c.text << "\" at " << c.shown;
    if (read)
      EXPECT_NEAR(plain, *c.plain, 1e-12) << '"' << c.text << "\" at " << c.shown;
    else
      EXPECT_EQ(plain, -123.0) << "untouched for \"" << c.text << '"';
  }
}

// Mid Freq is shown in Hz below 1 kHz and in kHz from there; its plain value is in kHz.
TEST(ParseParameterText, AHertzParameterTakesTheOtherUnitOnlyWhereThatAloneIsInRange) {
  IPlugParameter mid;
  mid.DefineDouble("Mid Freq", 4.1, 0.3, 8.0, 0.1, "kHz");
  mid.SetHertzDisplay(true);
  ExpectCases(mid, {
                       // In range in the shown unit: read as shown.
                       {"2.5", 4.1, 2.5},
                       {"700", 0.5, 0.7},
                       {"8", 4.1, 8.0},
                       {"300", 0.7, 0.3},
                       // Out of range as shown, in range in the other unit.
                       {"500", 4.1, 0.5},
                       {"8000", 4.1, 8.0},
                       {"2.5", 0.7, 2.5},
                       {"0.5", 0.7, 0.5},
                       // Out of range in both: the shown unit stays (the caller clamps).
                       {"10", 4.1, 10.0},
                       {"0.2", 4.1, 0.2},
                       {"9000", 0.7, 9.0},
                       {"-5", 0.7, -0.005},
                       // A unit typed after the number is taken as written.
                       {"2.5k", 0.7, 2.5},
                       {"2.5 kHz", 4.1, 2.5},
                       {"700 Hz", 4.1, 0.7},
                       {"5hz", 4.1, 0.005},
                       // The leading number; nothing when there is none.
                       {"  1.5x", 4.1, 1.5},
                       {"", 4.1, std::nullopt},
                       {"-", 4.1, std::nullopt},
                       {".", 0.7, std::nullopt},
                       {"kHz", 4.1, std::nullopt},
                       {"nan", 4.1, std::nullopt},
                       {"inf", 4.1, std::nullopt},
                   });
}

TEST(ParseParameterText, OtherParametersReadTheNumberOrTheirDisplayTexts) {
  IPlugParameter gain;
  gain.DefineDouble("Gain", 0.0, -12.0, 12.0, 0.1, "dB");
  // No second unit: an out-of-range number stays as typed.
  ExpectCases(gain, {{"-7.25", 0.0, -7.25},
                     {"500", 0.0, 500.0},
                     {"5 kHz", 0.0, 5.0},
                     {"+3", 0.0, 3.0},
                     {"abc", 0.0, std::nullopt}});

  IPlugParameter phase;
  phase.DefineBool("Phase", false);
  ExpectCases(
      phase,
      {{"on", 0.0, 1.0}, {"off", 1.0, 0.0}, {"1", 0.0, std::nullopt}, {"On", 0.0, std::nullopt}});

  // Without a shown value the current value picks the unit.
  IPlugParameter mid;
  mid.DefineDouble("Mid Freq", 4.1, 0.3, 8.0, 0.1, "kHz");
  mid.SetHertzDisplay(true);
  mid.SetValue(0.7);
  double plain = 0.0;
  ASSERT_TRUE(ParseParameterText(mid, "900", plain));
  EXPECT_NEAR(plain, 0.9, 1e-12);
  EXPECT_FALSE(ParseParameterText(mid, nullptr, plain));
}

} // namespace
