// The response measurement over render functions whose responses are known, and through the
// real module against the band filters' difference equations.

#include "host/ResponseMeasurement.h"

#include "BandResponse.h"
#include "HostedEditor.h"
#include "TemporaryHome.h"
#include "equaliser/engine/EqStage.h"
#include "equaliser/KorvelParameters.h"
#include "host/Commands.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using korvel::test::StageResponse;
using korvel::test::TemporaryHome;

constexpr double kRates[] = {44100.0, 48000.0, 96000.0};

ResponseMeasurement::Settings At(double rate, double latency = 0.0) {
  ResponseMeasurement::Settings settings;
  settings.sampleRate = rate;
  settings.latency = latency;
  return settings;
}

double Db(double ratio) {
  return 20.0 * std::log10(ratio);
}

// The difference between two angles in degrees, folded into -180..180.
double AngleBetween(double a, double b) {
  return std::remainder(a - b, 360.0);
}

// Exactly at Nyquist the oversampler's image lies on the signal itself, so the curve ends on
// the last step below it.
TEST(ResponseMeasurement, FrequenciesRunFromTenHertzToTheLastStepBelowNyquist) {
  for (const double rate : kRates) {
    const auto f = ResponseMeasurement::Frequencies(rate, 24);
    ASSERT_GE(f.size(), 2u);
    EXPECT_DOUBLE_EQ(f.front(), 10.0);
    EXPECT_LT(f.back(), rate / 2.0);
    EXPECT_GT(f.back() * std::exp2(1.0 / 24.0), rate / 2.0);
    for (std::size_t i = 1; i < f.size(); ++i) {
      EXPECT_GT(f[i], f[i - 1]) << rate << " Hz, point " << i;
      EXPECT_LE(f[i] / f[i - 1], std::exp2(1.0 / 12.0) + 1e-12) << rate << " Hz, point " << i;
    }
  }
  EXPECT_TRUE(ResponseMeasurement::Frequencies(20.0, 24).empty());
  EXPECT_FALSE(ResponseMeasurement::Frequencies(21.0, 24).empty());
}

// A render function of known response: a delay of `delay` samples, a gain and, when `pole` is
// not 0, the one-pole low-pass y = (1 - pole) x + pole y1. It keeps its state from block to
// block, so blocks that were skipped or repeated would show.
struct KnownChain {
  int delay;
  double gain;
  double pole;

  std::complex<double> Response(double w) const {
    const std::complex<double> z1 = std::polar(1.0, -w);
    return gain * std::pow(z1, delay) * (1.0 - pole) / (1.0 - pole * z1);
  }
  ResponseMeasurement::RenderFunction Render() const {
    auto line = std::make_shared<std::vector<double>>(static_cast<std::size_t>(delay) + 1, 0.0);
    auto y1 = std::make_shared<double>(0.0);
    return [chain = *this, line, y1](const float* in, float* out, int frames) {
      for (int i = 0; i < frames; ++i) {
        *y1 = (1.0 - chain.pole) * in[i] + chain.pole * *y1;
        line->insert(line->begin(), *y1);
        out[i] = static_cast<float>(chain.gain * (*line)[static_cast<std::size_t>(chain.delay)]);
        line->pop_back();
      }
    };
  }
};

TEST(ResponseMeasurement, RecoversKnownDelaysGainsAndFilters) {
  struct Case {
    const char* name;
    KnownChain chain;
    double latency;
  } cases[] = {
      {"unity", {0, 1.0, 0.0}, 0.0},
      {"half the level, delay removed as latency", {3, 0.5, 0.0}, 3.0},
      {"delay left in the phase", {3, 1.0, 0.0}, 0.0},
      {"one-pole low-pass behind a delay of 2", {2, 2.0, 0.9}, 2.0},
  };
  for (const Case& c : cases) {
    auto settings = At(48000.0, c.latency);
    settings.blockFrames = 333; // blocks that do not divide the sweep
    std::vector<ResponsePoint> points;
    std::string error;
    ASSERT_TRUE(ResponseMeasurement::Measure(settings, c.chain.Render(), points, error)) << error;
    ASSERT_EQ(points.size(), ResponseMeasurement::Frequencies(48000.0, 24).size()) << c.name;
    for (const ResponsePoint& p : points) {
      const double w = 2.0 * M_PI * p.frequency / 48000.0;
      const std::complex<double> expected = c.chain.Response(w) * std::polar(1.0, w * c.latency);
      // The float samples round at about -150 dB below the signal.
      EXPECT_NEAR(p.magnitudeDb, Db(std::abs(expected)), 1e-3) << c.name << " at " << p.frequency;
      EXPECT_NEAR(AngleBetween(p.phaseDegrees, std::arg(expected) * 180.0 / M_PI), 0.0, 0.01)
          << c.name << " at " << p.frequency;
    }
  }
}

TEST(ResponseMeasurement, OutputThatIsNotFiniteIsAnError) {
  for (const float bad :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    int calls = 0;
    auto render = [&](const float* in, float* out, int frames) {
      for (int i = 0; i < frames; ++i)
        out[i] = in[i];
      if (++calls == 3) out[frames - 1] = bad;
    };
    std::vector<ResponsePoint> points;
    std::string error;
    EXPECT_FALSE(ResponseMeasurement::Measure(At(48000.0), render, points, error));
    EXPECT_NE(error.find("not finite"), std::string::npos) << error;
  }
}

// A memoryless polynomial y = x + a2 x^2 + a3 x^3 between two known chains. A sine of peak A
// comes out of the polynomial with its fundamental scaled by 1 + 3 a3 A^2 / 4, a second
// harmonic of a2 A^2 / 2 and a third of a3 A^3 / 4; the chain after it filters each at its
// own frequency. The chain before it is a low-pass of four one-pole stages, so what the
// polynomial makes above Nyquist (which would alias, and aliases are no harmonics) is too weak
// to matter.
TEST(ResponseMeasurement, SeparatesALinearResponseFromAPolynomialsHarmonics) {
  constexpr int kStages = 4;
  const KnownChain before{0, 1.0, 0.7}, after{3, 0.8, 0.3};
  const double a2 = 0.1, a3 = 0.2, levelDb = -6.0;
  for (const double rate : kRates) {
    std::vector<ResponseMeasurement::RenderFunction> lowPass;
    for (int i = 0; i < kStages; ++i)
      lowPass.push_back(before.Render());
    auto filtered = after.Render();
    auto render = [&](const float* in, float* out, int frames) {
      std::vector<float> shaped(in, in + frames);
      for (auto& stage : lowPass)
        stage(shaped.data(), shaped.data(), frames);
      for (float& x : shaped)
        x = static_cast<float>(x + a2 * x * x + a3 * x * x * x);
      filtered(shaped.data(), out, frames);
    };
    auto settings = At(rate, 3.0);
    settings.levelDb = levelDb;
    settings.harmonics = ResponseMeasurement::kMaxHarmonic;
    std::vector<ResponsePoint> points;
    HarmonicLevels harmonics;
    std::string error;
    ASSERT_TRUE(ResponseMeasurement::Measure(settings, render, points, harmonics, error)) << error;
    ASSERT_EQ(harmonics.size(), 8u);

    auto at = [rate](const KnownChain& chain, double hz) {
      return std::abs(chain.Response(2.0 * M_PI * hz / rate));
    };
    int compared = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const double f = points[i].frequency;
      const double peak = std::pow(10.0, levelDb / 20.0) * std::pow(at(before, f), kStages);
      const double fundamental = peak * (1.0 + 0.75 * a3 * peak * peak);
      const double harmonic[] = {0.5 * a2 * peak * peak, 0.25 * a3 * peak * peak * peak};
      const double gain = fundamental / std::pow(10.0, levelDb / 20.0) * at(after, f);
      EXPECT_NEAR(points[i].magnitudeDb, Db(gain), 0.05) << rate << " Hz, " << f;
      for (int k = 2; k <= 9; ++k) {
        const double level = harmonics[static_cast<std::size_t>(k - 2)][i];
        if (k * f > points.back().frequency) {
          EXPECT_TRUE(std::isnan(level)) << rate << " Hz, harmonic " << k << " of " << f;
          continue;
        }
        const double expected =
            k > 3 ? -1000.0 : Db(harmonic[k - 2] * at(after, k * f) / (fundamental * at(after, f)));
        // What aliases in spite of the low-pass lies about 80 dB down, smeared over the
        // response; harmonics weakened towards it are only held to stay low.
        if (expected < -70.0) {
          EXPECT_LT(level, std::max(expected, -80.0) + 6.0)
              << rate << " Hz, harmonic " << k << " of " << f;
          continue;
        }
        EXPECT_NEAR(level, expected, 0.5) << rate << " Hz, harmonic " << k << " of " << f;
        ++compared;
      }
    }
    EXPECT_GT(compared, 200) << rate;
  }
}

// The module loaded as korvel-host loads it, one fresh mono instance per measurement.
class ResponseThroughModule : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    module = korvel::test::LoadKorvelModule(error);
    ASSERT_TRUE(module) << error;
  }

  std::vector<ResponsePoint> Measure(double rate, const std::vector<std::string>& settings) {
    HarmonicLevels harmonics;
    return Measure(At(rate), settings, harmonics);
  }

  std::vector<ResponsePoint> Measure(const ResponseMeasurement::Settings& at,
                                     const std::vector<std::string>& settings,
                                     HarmonicLevels& harmonics) {
    const double rate = at.sampleRate;
    std::string error;
    auto instance = PluginInstance::Create(*module, 1, rate, error);
    EXPECT_TRUE(instance) << error;
    if (!instance) return {};
    for (const std::string& setting : settings)
      EXPECT_TRUE(HostCommands::ApplySetting(*instance, setting)) << setting;
    std::vector<ResponsePoint> points;
    auto render = [&](const float* in, float* out, int frames) {
      instance->Render(&in, &out, frames);
    };
    EXPECT_TRUE(ResponseMeasurement::Measure(at, render, points, harmonics, error)) << error;
    return points;
  }

  TemporaryHome home; // the presets manager's folder is the test's own
  std::unique_ptr<PluginModule> module;
};

// One band at a time, with Drive -12 dB and Output +12 dB (no saturation share, unity gain),
// against both stages' difference equations at four times the host rate.
TEST_F(ResponseThroughModule, SingleBandsMatchTheirDifferenceEquations) {
  struct Case {
    const char* name;
    int band;
    std::vector<std::string> settings;
    std::vector<std::pair<int, double>> stage; // the same values as the stage takes them
  } cases[] = {
      {"low shelf +12 dB at 155 Hz",
       0,
       {"Low Shelf Freq=155", "Low Shelf Gain=12"},
       {{kLowShelfFreq, 155.0}, {kLowShelfGain, 12.0}}},
      {"low shelf -9 dB at 40 Hz",
       0,
       {"Low Shelf Freq=40", "Low Shelf Gain=-9"},
       {{kLowShelfFreq, 40.0}, {kLowShelfGain, -9.0}}},
      {"mid +10 dB at 1.2 kHz",
       1,
       {"Mid Freq=1.2", "Mid Gain=10"},
       {{kMidFreq, 1.2}, {kMidGain, 10.0}}},
      {"mid -12 dB at 6 kHz",
       1,
       {"Mid Freq=6", "Mid Gain=-12"},
       {{kMidFreq, 6.0}, {kMidGain, -12.0}}},
      {"high shelf +8 dB at 11 kHz",
       2,
       {"High Shelf Freq=11", "High Shelf Gain=8"},
       {{kHighShelfFreq, 11.0}, {kHighShelfGain, 8.0}}},
      {"high-pass at 400 Hz", 3, {"High Pass Freq=400"}, {{kHighPassFreq, 400.0}}},
  };
  for (const double rate : kRates) {
    for (const Case& c : cases) {
      std::vector<std::string> settings = {"Drive=-12", "Output=12"};
      if (c.band != 3) settings.push_back("High Pass bypass=on");
      settings.insert(settings.end(), c.settings.begin(), c.settings.end());
      EqStage stage(4.0 * rate);
      for (const auto& [index, value] : c.stage)
        korvel::test::SetStageParameter(stage, index, value);

      const auto points = Measure(rate, settings);
      ASSERT_FALSE(points.empty()) << c.name;
      double strongest = 0.0;
      for (const ResponsePoint& p : points) {
        // The half-band filters pass up to 98 % of the Nyquist frequency (transition 0.01 of
        // their rate); below -60 dB the float samples' rounding takes over.
        const double w = 2.0 * M_PI * p.frequency / (4.0 * rate);
        const double expected = 2.0 * Db(std::abs(StageResponse(stage, c.band, w)));
        if (p.frequency > 0.98 * rate / 2.0 || expected < -60.0) continue;
        strongest = std::max(strongest, std::fabs(expected));
        EXPECT_NEAR(p.magnitudeDb, expected, 0.05)
            << c.name << " at " << rate << " Hz, " << p.frequency << " Hz";
      }
      EXPECT_GT(strongest, 6.0) << c.name; // the band acts inside the compared range
    }
  }
}

// At the default Drive (saturation share 0.0375, slope 3 / 1.9 around zero) the chain lifts
// by about 0.19 dB, a little less at 10 Hz where the branch's DC blocker takes some away. The
// half-band filters pass up to 98 % of the Nyquist frequency, so the last point is flat too.
TEST_F(ResponseThroughModule, BypassedBandsAreFlatUpToTheLastPoint) {
  const std::vector<std::string> threeBands = {"Low Shelf bypass=on", "Mid bypass=on",
                                               "High Shelf bypass=on"};
  std::vector<std::string> fourBands = threeBands;
  fourBands.push_back("High Pass bypass=on");
  struct Case {
    const char* name;
    const std::vector<std::string>& settings;
    double fromHz; // the high-pass at its default 5 Hz takes the lowest frequencies down
  } cases[] = {{"every band bypassed", fourBands, 10.0},
               {"the high-pass at its default", threeBands, 40.0}};
  for (const double rate : kRates) {
    for (const Case& c : cases) {
      const auto points = Measure(rate, c.settings);
      ASSERT_FALSE(points.empty());
      for (const ResponsePoint& p : points) {
        if (p.frequency < c.fromHz) continue;
        EXPECT_NEAR(p.magnitudeDb, 0.0, 0.2)
            << c.name << " at " << rate << " Hz, " << p.frequency << " Hz";
      }
      // Below its reach the high-pass does show, and the top octave does fall.
      if (c.fromHz > 10.0) {
        EXPECT_LT(points.front().magnitudeDb, -0.2) << c.name;
      }
      EXPECT_LT(points.back().frequency, rate / 2.0) << c.name;
    }
  }
}

// With Drive at -12 dB the saturation branch has no share, so a loud sweep through bands that
// act leaves nothing in the harmonics' windows but the float samples' rounding.
TEST_F(ResponseThroughModule, WithoutTheSaturationBranchThereAreNoHarmonics) {
  for (const double rate : kRates) {
    auto at = At(rate, 3.0);
    at.levelDb = -6.0;
    at.harmonics = ResponseMeasurement::kMaxHarmonic;
    HarmonicLevels harmonics;
    const auto points = Measure(
        at, {"Drive=-12", "Low Shelf Gain=6", "Mid Gain=-6", "Mid Freq=2.5", "High Shelf Gain=5"},
        harmonics);
    ASSERT_FALSE(points.empty());
    ASSERT_EQ(harmonics.size(), 8u);
    double loudest = -1000.0;
    for (const auto& levels : harmonics)
      for (const double level : levels)
        if (!std::isnan(level)) loudest = std::max(loudest, level);
    EXPECT_LT(loudest, -120.0) << rate;
    EXPECT_GT(loudest, -400.0) << rate; // the windows do hold something: the rounding
  }
}

// The demo's drive does make harmonics, and a louder sweep makes more of them: the saturation
// is odd, so the third harmonic leads and grows by about two dB for each dB of level.
TEST_F(ResponseThroughModule, TheDriveMakesHarmonicsThatGrowWithTheLevel) {
  double third[2];
  for (int loud = 0; loud < 2; ++loud) {
    auto at = At(48000.0, 3.0);
    at.levelDb = loud ? -6.0 : -30.0;
    at.harmonics = 3;
    HarmonicLevels harmonics;
    const auto points = Measure(at, {"Drive=9"}, harmonics);
    ASSERT_EQ(harmonics.size(), 2u);
    const auto at1k = std::find_if(points.begin(), points.end(),
                                   [](const ResponsePoint& p) { return p.frequency >= 1000.0; });
    third[loud] = harmonics[1][static_cast<std::size_t>(at1k - points.begin())];
    EXPECT_GT(third[loud], -100.0) << at.levelDb << " dBFS";
  }
  EXPECT_GT(third[1], third[0] + 24.0);
}

} // namespace
