// The level sweep over render functions whose distortion is known.

#include "host/ResponseLevelSweep.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

// Checks the level sweep against memoryless chains whose harmonics can be worked out on paper.
// Cubic hands Measure a factory that builds a chain for each level, and Db turns the expected
// amplitude ratio into decibels to compare with the points. The one-percent lookup is also fed
// points written by hand, which tests it apart from any rendering. Settings that cannot be
// measured, or a factory that fails, must come back as false with an error text.
double Db(double ratio) {
  return 20.0 * std::log10(ratio);
}

// A fresh memoryless chain per level: y = gain (x + a3 x^3), counted so the test sees one
// chain per level.
ResponseLevelSweep::ChainFactory Cubic(double gain, double a3, int& chains) {
  // chains is held by reference, so the caller's counter must outlive the factory. The render
  // function copies gain and a3, because it runs after the factory has returned.
  return [gain, a3, &chains](ResponseMeasurement::RenderFunction& render, std::string&) {
    ++chains;
    render = [gain, a3](const float* in, float* out, int frames) {
      for (int i = 0; i < frames; ++i) {
        const double x = in[i];
        out[i] = static_cast<float>(gain * (x + a3 * x * x * x));
      }
    };
    return true;
  };
}

TEST(ResponseLevelSweep, APureGainReadsNoDistortion) {
  ResponseLevelSweep::Settings settings;
  settings.fromDb = -60.0;
  settings.toDb = 0.0;
  int chains = 0;
  std::vector<ResponseLevelSweep::Point> points;
  std::string error;
  ASSERT_TRUE(ResponseLevelSweep::Measure(settings, Cubic(0.5, 0.0, chains), points, error))
      << error;
  // Both ends count: -60 to 0 in steps of 1 dB is 61 levels.
  ASSERT_EQ(points.size(), 61u);
  EXPECT_EQ(chains, 61);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_DOUBLE_EQ(points[i].levelDb, -60.0 + static_cast<double>(i));
    EXPECT_LT(points[i].thdDb, -120.0) << points[i].levelDb;
    EXPECT_LT(points[i].thdNoiseDb, -120.0) << points[i].levelDb;
  }
  // NaN stands for a sweep that never reaches one percent.
  EXPECT_TRUE(std::isnan(ResponseLevelSweep::OnePercentLevel(points)));
}

// x + a3 x^3 at peak A: a third harmonic of a3 A^3 / 4 over a fundamental of
// A (1 + 3 a3 A^2 / 4), and nothing else, so THD and THD+N agree.
TEST(ResponseLevelSweep, ACubicReadsItsThirdHarmonic) {
  const double a3 = 0.3;
  for (const double rate : {44100.0, 96000.0}) {
    ResponseLevelSweep::Settings settings;
    settings.sampleRate = rate;
    settings.frequency = 1234.0;
    settings.fromDb = -30.0;
    settings.toDb = -0.5; // steps of 1 dB from FROM, the last one at or below TO
    int chains = 0;
    std::vector<ResponseLevelSweep::Point> points;
    std::string error;
    ASSERT_TRUE(ResponseLevelSweep::Measure(settings, Cubic(1.0, a3, chains), points, error));
    // -30 to -1; the next step, 0, would pass the end at -0.5.
    ASSERT_EQ(points.size(), 30u);
    for (const ResponseLevelSweep::Point& p : points) {
      const double peak = std::pow(10.0, p.levelDb / 20.0);
      // At -20 dBFS the peak is 0.1, so the ratio is 0.00075 / 1.00225, or about -62.5 dB.
      const double expected = Db(0.25 * a3 * peak * peak / (1.0 + 0.75 * a3 * peak * peak));
      EXPECT_NEAR(p.thdDb, expected, 0.01) << rate << " Hz, " << p.levelDb << " dBFS";
      EXPECT_NEAR(p.thdNoiseDb, expected, 0.01) << rate << " Hz, " << p.levelDb << " dBFS";
    }
    // 1 % where a3 A^2 / 4 / (1 + 3 a3 A^2 / 4) = 0.01: A^2 = 0.04 / (a3 (1 - 0.03)).
    const double onePercent = 10.0 * std::log10(0.04 / (a3 * 0.97));
    EXPECT_NEAR(ResponseLevelSweep::OnePercentLevel(points), onePercent, 0.05) << rate;
  }
}

TEST(ResponseLevelSweep, TheOnePercentLevelIsInterpolatedBetweenSteps) {
  const double minusInfinity = -std::numeric_limits<double>::infinity();
  // One percent is -40 dB. In the first case -44 at level -2 and -36 at -1 cross it halfway, at
  // -1.5. From minus infinity no slope can be drawn, so the upper step itself is the answer.
  struct Case {
    const char* name;
    std::vector<ResponseLevelSweep::Point> points;
    double expected; // NaN: never reached
  } cases[] = {
      {"crossing halfway", {{-3, -60, -60}, {-2, -44, -44}, {-1, -36, -36}}, -1.5},
      {"exactly on a step", {{-3, -50, -50}, {-2, -40, -40}, {-1, -30, -30}}, -2.0},
      {"already above at the lowest level", {{-3, -30, -30}, {-2, -20, -20}}, -3.0},
      {"silence below", {{-3, minusInfinity, -150}, {-2, -38, -38}}, -2.0},
      {"never reached", {{-3, -60, -60}, {-2, -50, -50}}, std::nan("")},
      {"no points", {}, std::nan("")},
  };
  for (const Case& c : cases) {
    const double level = ResponseLevelSweep::OnePercentLevel(c.points);
    // NaN equals nothing, itself included, so it needs its own test.
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(level)) << c.name;
    else
      EXPECT_NEAR(level, c.expected, 1e-9) << c.name;
  }
}

TEST(ResponseLevelSweep, SettingsItCannotMeasureAndAMissingChainAreErrors) {
  int chains = 0;
  // In the Nyquist case twice 12000 Hz is exactly half of 48000, so the limit itself is refused.
  struct Case {
    const char* name;
    double rate, frequency, from, to;
  } cases[] = {
      {"a rate that is not whole", 44100.5, 1000, -10, 0},
      {"a sine that is not whole", 48000, 1000.5, -10, 0},
      {"a second harmonic at Nyquist", 48000, 12000, -10, 0},
      {"falling levels", 48000, 1000, 0, -10},
  };
  for (const Case& c : cases) {
    ResponseLevelSweep::Settings settings;
    settings.sampleRate = c.rate;
    settings.frequency = c.frequency;
    settings.fromDb = c.from;
    settings.toDb = c.to;
    std::vector<ResponseLevelSweep::Point> points;
    std::string error;
    EXPECT_FALSE(ResponseLevelSweep::Measure(settings, Cubic(1.0, 0.0, chains), points, error))
        << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  // No chain was built, so the settings are refused before the factory is called.
  EXPECT_EQ(chains, 0);

  auto none = [](ResponseMeasurement::RenderFunction&, std::string& error) {
    error = "no chain here";
    return false;
  };
  ResponseLevelSweep::Settings settings;
  std::vector<ResponseLevelSweep::Point> points;
  std::string error;
  EXPECT_FALSE(ResponseLevelSweep::Measure(settings, none, points, error));
  // The factory's own text must arrive unchanged.
  EXPECT_EQ(error, "no chain here");
}

} // namespace
