// The response plot's axes: where frequencies, levels and phases land, and how the dB axis
// fits the curves.

#include "host/ResponsePlot.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

// Checks the numbers behind the response plot and draws no picture: a test builds made-up curves
// or levels, asks ResponsePlot for a layout, and compares the axis ends and the mapped positions.
// Curve spaces its points evenly on a logarithmic axis from 10 Hz to the Nyquist frequency with
// zero phase, so three magnitudes at 24 kHz land at 10, about 490 and 24000 Hz. It needs at least
// two magnitudes, since a single one divides zero by zero.
std::vector<ResponsePoint> Curve(std::vector<double> magnitudes, double nyquist = 24000.0) {
  std::vector<ResponsePoint> points;
  for (std::size_t i = 0; i < magnitudes.size(); ++i) {
    const double f = 10.0 * std::pow(nyquist / 10.0, double(i) / double(magnitudes.size() - 1));
    points.push_back({f, magnitudes[i], 0.0});
  }
  return points;
}

TEST(ResponsePlot, TheDbAxisFitsTheCurvesAndKeepsAtLeastTwelveDbEachWay) {
  const double minusInfinity = -std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<double> magnitudes;
    double lowest, highest; // what must be inside the axis
  } cases[] = {
      {"flat", {0.19, 0.18, 0.19}, -12.0, 12.0},
      {"a boost beyond 12 dB", {0.0, 17.8, 3.0}, -12.0, 17.8},
      {"a deep cut", {-30.0, 0.0, -2.0}, -30.0, 12.0},
      {"a high-pass far below the floor, and silence",
       {-102.0, minusInfinity, 0.0},
       ResponsePlot::kDeepestDb,
       12.0},
  };
  for (const Case& c : cases) {
    // A curve with an empty name and no other settings is enough here, since the checks look at
    // the dB range alone.
    const ResponsePlot::Layout layout =
        ResponsePlot::LayoutFor({{"", {}, Curve(c.magnitudes)}}, 1200, 600);
    EXPECT_LE(layout.lowDb, c.lowest) << c.name;
    EXPECT_GE(layout.highDb, c.highest) << c.name;
    // Silence has a level of minus infinity, so the axis needs a floor. It may end at most one
    // grid step below kDeepestDb, which leaves room for rounding down to a whole step.
    EXPECT_GE(layout.lowDb, ResponsePlot::kDeepestDb - layout.dbStep) << c.name;
    // Grid lines at whole steps, with 0 dB among them.
    EXPECT_DOUBLE_EQ(std::remainder(layout.lowDb, layout.dbStep), 0.0) << c.name;
    EXPECT_DOUBLE_EQ(std::remainder(layout.highDb, layout.dbStep), 0.0) << c.name;
    // Twelve steps at most keep the grid readable, so the step has to grow with the range: the
    // flat curve's 24 dB allow a step of 2 dB, while -12 to 17.8 dB need about 2.5 dB or more.
    EXPECT_LE((layout.highDb - layout.lowDb) / layout.dbStep, 12.0) << c.name;
  }
}

TEST(ResponsePlot, AxesMapTheirEndsOntoThePlotArea) {
  const ResponsePlot::Layout layout =
      ResponsePlot::LayoutFor({{"", {}, Curve({0.0, 1.0, 0.0}, 48000.0)}}, 1200, 600);
  // The right end comes from the curve's last frequency, not from a fixed 24 kHz.
  EXPECT_DOUBLE_EQ(layout.highHz, 48000.0);
  EXPECT_DOUBLE_EQ(layout.X(10.0), layout.left);
  EXPECT_DOUBLE_EQ(layout.X(48000.0), layout.right);
  // A decade is a decade wherever it lies.
  EXPECT_NEAR(layout.X(1000.0) - layout.X(100.0), layout.X(10000.0) - layout.X(1000.0), 1e-9);
  EXPECT_DOUBLE_EQ(layout.Y(layout.lowDb), layout.bottom);
  EXPECT_DOUBLE_EQ(layout.Y(layout.highDb), layout.top);
  // The phase has its own scale on the same plot area, so both scales share the top and bottom
  // edges.
  EXPECT_DOUBLE_EQ(layout.PhaseY(-180.0), layout.bottom);
  EXPECT_DOUBLE_EQ(layout.PhaseY(180.0), layout.top);
  EXPECT_GT(layout.left, 0.0);
  EXPECT_LT(layout.right, 1200.0);
}

TEST(ResponsePlot, TheFormatFollowsTheExtension) {
  ResponsePlot::Format format;
  // The assertion stops the test on failure because format has no value until FormatFor succeeds.
  ASSERT_TRUE(ResponsePlot::FormatFor("curve.png", format));
  EXPECT_EQ(format, ResponsePlot::Format::Png);
  ASSERT_TRUE(ResponsePlot::FormatFor("out/Curve.SVG", format));
  EXPECT_EQ(format, ResponsePlot::Format::Svg);
  // The last extension decides, and a bare "png" without a dot is a name, not an extension.
  for (const char* other : {"curve.jpg", "curve", "png", "curve.png.txt"})
    EXPECT_FALSE(ResponsePlot::FormatFor(other, format)) << other;
}

// The harmonics' panel lies below the response and shares its frequency axis; its dB axis runs
// in 20 dB steps, holds every level down to its floor and never rises above 0 dB.
TEST(ResponsePlot, TheHarmonicsPanelSharesTheFrequencyAxis) {
  // Not-a-number marks a point where a harmonic has no level, and it must not disturb the range.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto response = ResponsePlot::LayoutFor({{"", {}, Curve({0.0, 1.0, 0.0})}},
                                                ResponsePlot::kWidth, ResponsePlot::kHeight);
  struct Case {
    const char* name;
    HarmonicLevels levels;
    double lowest, highest; // what must be inside the axis
  } cases[] = {
      {"the demo's", {{-33.0, -45.0, nan}, {-64.0, -120.0, nan}}, -120.0, -33.0},
      {"silent", {{-300.0, -250.0, nan}}, -160.0, -160.0},
      {"louder than the fundamental", {{3.0, -10.0, nan}}, -10.0, 0.0},
  };
  for (const Case& c : cases) {
    // The inner lists hold one harmonic each, starting with the second. The silent case pins the
    // floor to exactly -160 dB, and the +3 dB case pins the top to exactly 0 dB.
    const auto panel = ResponsePlot::HarmonicsLayoutFor(response, c.levels, ResponsePlot::kHeight,
                                                        ResponsePlot::kHarmonicsHeight);
    EXPECT_GT(panel.top, static_cast<double>(ResponsePlot::kHeight)) << c.name;
    EXPECT_LT(panel.bottom,
              static_cast<double>(ResponsePlot::kHeight + ResponsePlot::kHarmonicsHeight))
        << c.name;
    EXPECT_DOUBLE_EQ(panel.X(1000.0), response.X(1000.0)) << c.name;
    EXPECT_DOUBLE_EQ(panel.dbStep, 20.0) << c.name;
    EXPECT_LE(panel.lowDb, c.lowest) << c.name;
    EXPECT_GE(panel.highDb, c.highest) << c.name;
    EXPECT_GE(panel.lowDb, -160.0) << c.name;
    EXPECT_LE(panel.highDb, 0.0) << c.name;
    // With everything at or below the floor the axis must still have a height, or mapping a level
    // would divide by zero.
    EXPECT_LT(panel.lowDb, panel.highDb) << c.name;
  }
}

TEST(ResponsePlot, TheLevelAxesSpanTheSweepAndTheOnePercentLine) {
  // The first number is the sweep's level on the horizontal axis; the other two are dB values that
  // the vertical axis must cover.
  const std::vector<ResponseLevelSweep::Point> points = {
      {-30.0, -90.0, -88.0}, {-29.0, -87.0, -86.0}, {-28.0, -21.0, -20.5}};
  const auto layout = ResponsePlot::LevelLayoutFor(points, 1200, 600);
  EXPECT_DOUBLE_EQ(layout.X(-30.0), layout.left);
  EXPECT_DOUBLE_EQ(layout.X(-28.0), layout.right);
  EXPECT_LE(layout.lowDb, -90.0);
  EXPECT_GE(layout.highDb, -20.5);
  EXPECT_DOUBLE_EQ(layout.Y(layout.lowDb), layout.bottom);
  EXPECT_DOUBLE_EQ(layout.Y(layout.highDb), layout.top);
  // Far below 1 %, the 1 % line still lies inside.
  const auto quiet =
      ResponsePlot::LevelLayoutFor({{-3.0, -140.0, -139.0}, {-2.0, -141.0, -140.0}}, 1200, 600);
  // One percent is 20 log10(0.01) = -40 dB, about 100 dB above these points.
  EXPECT_GE(quiet.highDb, -40.0);
  EXPECT_LE(quiet.lowDb, -141.0);
}

} // namespace
