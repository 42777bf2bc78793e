#include "DirectFormStage.h"
#include "EngineTestSupport.h"
#include "equaliser/engine/EqStage.h"

#include <BandResponse.h>
#include <algorithm>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr double kStageRate = 4 * 44100.0;

using korvel::test::SetStageParameter;
using korvel::test::StageResponse;

// The earlier direct forms' designs, checked against the published table, so the comparison
// below holds the state-variable filters to the right transfer functions.
TEST(BandFilters, DirectFormReferenceHasTheTabledCoefficients) {
  DirectFormStage stage(kStageRate);
  stage.SetBandFrequency(EqBand::LowShelf, 155.0);
  stage.SetBandGain(EqBand::LowShelf, 6.0);
  stage.SetBandFrequency(EqBand::Mid, 4100.0);
  stage.SetBandGain(EqBand::Mid, 6.0);
  stage.SetBandFrequency(EqBand::HighShelf, 11000.0);
  stage.SetBandGain(EqBand::HighShelf, 6.0);
  stage.SetBandFrequency(EqBand::HighPass, 1000.0);
  EXPECT_NEAR(stage.Gain(EqBand::LowShelf), 1.995262, 5e-7);
  const auto ls = stage.Design(EqBand::LowShelf), hs = stage.Design(EqBand::HighShelf);
  const auto pk = stage.Design(EqBand::Mid), hp = stage.Design(EqBand::HighPass);
  EXPECT_NEAR(ls.a1, 0.992654, 5e-7);
  EXPECT_NEAR(ls.b0, 0.003673, 5e-7);
  EXPECT_NEAR(hs.a1, 0.741247, 5e-7);
  EXPECT_NEAR(hs.b0, 0.870624, 5e-7);
  EXPECT_NEAR(pk.beta, 0.427559, 5e-7);
  EXPECT_NEAR(pk.gamma, 0.917685, 5e-7);
  EXPECT_NEAR(pk.h, 0.036221, 5e-7);
  EXPECT_NEAR(hp.beta, 0.476102, 5e-7);
  EXPECT_NEAR(hp.gamma, 0.975483, 5e-7);
  EXPECT_NEAR(hp.a, 0.487896, 5e-7);
}

// The direct forms' response from their designs computed again in extended precision: in double,
// a 5 Hz high-pass's 1 - 2 gamma + 2 beta (about w^2, 1.7e-9 at 768 kHz) keeps only seven
// digits, which moves the direct form's own response by up to 2e-8.
std::complex<long double> DirectFormResponse(EqBand band, double hz, double db, double rate,
                                             double f) {
  using R = long double;
  const R pi = 3.141592653589793238462643383279502884L;
  const R w = 2 * pi * hz / rate, a = std::pow(R(10), R(db) / 20);
  const std::complex<R> z1 = std::polar(R(1), -2 * pi * f / rate), z2 = z1 * z1;
  switch (band) {
  case EqBand::LowShelf: {
    const R k = std::tan(w / 2) * 4 / (a + 1), a1 = (1 - k) / (1 + k), b0 = (1 - a1) / 2;
    return R(1) + (a - 1) * b0 * (R(1) + z1) / (R(1) - a1 * z1);
  }
  case EqBand::HighShelf: {
    const R k = std::tan(w / 2) * (a + 1) / 4, a1 = (1 - k) / (1 + k), b0 = (1 + a1) / 2;
    return R(1) + (a - 1) * b0 * (R(1) - z1) / (R(1) - a1 * z1);
  }
  case EqBand::Mid: {
    const R k = std::tan(w / (2 * R(1.25))) * 4 / (a + 1), beta = (1 - k) / (1 + k) / 2;
    const R gamma = (R(0.5) + beta) * std::cos(w), h = (R(0.5) - beta) / 2;
    return R(1) + (a - 1) * 2 * h * (R(1) - z2) / (R(1) - R(2) * gamma * z1 + R(2) * beta * z2);
  }
  case EqBand::HighPass:
    break;
  }
  const R s = std::sin(w) * R(1.375) / 2, beta = (1 - s) / (1 + s) / 2;
  const R gamma = (R(0.5) + beta) * std::cos(w), aa = (R(0.5) + beta + gamma) / 4;
  return R(2) * aa * (R(1) - R(2) * z1 + z2) / (R(1) - R(2) * gamma * z1 + R(2) * beta * z2);
}

// The state-variable filters' transfer functions are the direct forms' designs, over each band's
// range and gains up to the filters' clamp, at stage rates for hosts at 44.1 and 192 kHz and at
// 8 kHz, where the shelves and the peak reach the top of the band.
TEST(BandFilters, TransferFunctionsAreTheDirectForms) {
  struct Range {
    EqBand band;
    double low, high;
  };
  const Range ranges[] = {{EqBand::LowShelf, 10.0, 300.0},
                          {EqBand::Mid, 300.0, 8000.0},
                          {EqBand::HighShelf, 6000.0, 16000.0},
                          {EqBand::HighPass, 5.0, 1000.0}};
  double worst = 0.0;
  for (const double rate : {4 * 44100.0, 4 * 192000.0, 4 * 8000.0}) {
    for (const Range& r : ranges) {
      for (const double db : {-20.0, -6.0, 0.0, 6.0, 20.0}) {
        for (int step = 0; step <= 8; ++step) {
          const double hz = r.low * std::pow(r.high / r.low, step / 8.0);
          EqStage stage(rate);
          stage.SetBandFrequency(r.band, hz);
          stage.SetBandGain(r.band, db);
          const double clamped = std::min(hz, rate / 2.0 - 1.0);
          for (const double f : {1.0, 20.0, 100.0, 1000.0, 5000.0, 15000.0, rate / 2.2}) {
            const double w = 2.0 * M_PI * f / rate;
            const auto a = StageResponse(stage, static_cast<int>(r.band), w);
            const std::complex<double> b(DirectFormResponse(r.band, clamped, db, rate, f));
            worst = std::max(worst, std::abs(a - b));
          }
        }
      }
    }
  }
  EXPECT_LT(worst, 1e-10); // measured 1.3e-11; the direct forms in double are off by 2e-8
}

TEST(BandFilters, FrequencyAndGainAreClamped) {
  // A host rate of 8 kHz runs the stage at 32 kHz: the maximum is 15999 Hz.
  EqStage stage(32000.0);
  SetStageParameter(stage, kHighShelfFreq, 16.0);
  EXPECT_DOUBLE_EQ(stage.HighShelf().Frequency(), 15999.0);
  SetStageParameter(stage, kLowShelfFreq, 0.01);
  EXPECT_DOUBLE_EQ(stage.LowShelf().Frequency(), 0.1);
  SetStageParameter(stage, kHighPassFreq, 1.0);
  EXPECT_DOUBLE_EQ(stage.HighPass().Frequency(), 5.0);
  SetStageParameter(stage, kMidGain, 60.0); // 30 dB per stage
  EXPECT_DOUBLE_EQ(stage.Peak().GainDb(), 20.0);
  EXPECT_NEAR(stage.Peak().GainLinear(), 10.0, 1e-12);
  SetStageParameter(stage, kHighShelfGain, -60.0);
  EXPECT_DOUBLE_EQ(stage.HighShelf().GainDb(), -20.0);
}

TEST(BandFilters, LoweredRateClampsFrequencyAndRaisingDoesNotRestoreIt) {
  EqStage stage(4 * 48000.0);
  SetStageParameter(stage, kMidFreq, 8.0);
  stage.SetSampleRate(4 * 3000.0); // maximum 5999 Hz
  EXPECT_DOUBLE_EQ(stage.Peak().Frequency(), 5999.0);
  EXPECT_DOUBLE_EQ(stage.Peak().MaxFrequency(), 5999.0);
  stage.SetSampleRate(4 * 48000.0);
  EXPECT_DOUBLE_EQ(stage.Peak().Frequency(), 5999.0);
  EXPECT_DOUBLE_EQ(stage.Peak().Omega(), 2.0 * M_PI * 5999.0 / (4 * 48000.0));
  SetStageParameter(stage, kMidFreq, 8.0);
  EXPECT_DOUBLE_EQ(stage.Peak().Frequency(), 8000.0);
}

TEST(BandFilters, BypassedFiltersLeaveBufferAndStateAlone) {
  EqStage stage(kStageRate);
  for (int index : {kLowShelfGain, kMidGain, kHighShelfGain})
    SetStageParameter(stage, index, 9.0);
  std::vector<double> warmUp = Noise(256, 1, 1.0);
  stage.Process(warmUp.data(), 256);
  const auto before = stage.SignalState();

  for (int index : {kLowShelfBypass, kMidBypass, kHighShelfBypass, kHighPassBypass})
    SetStageParameter(stage, index, 1.0);
  const std::vector<double> input = Noise(512, 2, 1.0);
  std::vector<double> buffer = input;
  stage.Process(buffer.data(), 512);
  EXPECT_EQ(buffer, input);
  EXPECT_EQ(stage.SignalState(), before);

  // Un-bypassing one filter resumes it from the frozen state.
  SetStageParameter(stage, kMidBypass, 0.0);
  stage.Process(buffer.data(), 512);
  EXPECT_NE(buffer, input);
  const auto after = stage.SignalState();
  EXPECT_EQ(after[0], before[0]); // low shelf still frozen
  EXPECT_NE(after[1], before[1]); // peak moved
}

TEST(BandFilters, SilenceAndVanishingSignalsLeaveNoDenormals) {
  EqStage stage(kStageRate);
  for (int index : {kLowShelfGain, kMidGain, kHighShelfGain})
    SetStageParameter(stage, index, 12.0);
  std::vector<double> buffer(4096, 0.0);
  stage.Process(buffer.data(), 4096);
  for (double s : stage.SignalState())
    EXPECT_EQ(s, 0.0);

  // A signal far below the flush constant leaves no residue in the recursive
  // states; this fails if the compiler folds the flush away.
  std::vector<double> tiny(4096, 1e-40);
  stage.Process(tiny.data(), 4096);
  const auto s = stage.SignalState();
  for (std::size_t i = 0; i < s.size(); ++i)
    EXPECT_EQ(s[i], 0.0) << "recursive state " << i;

  // An impulse decays through the states without ever becoming subnormal.
  std::vector<double> impulse(100000, 0.0);
  impulse[0] = 1.0;
  stage.Process(impulse.data(), 100000);
  for (double x : impulse)
    ASSERT_NE(std::fpclassify(x), FP_SUBNORMAL);
  for (double x : stage.SignalState()) {
    EXPECT_NE(std::fpclassify(x), FP_SUBNORMAL);
    EXPECT_LT(std::fabs(x), 1e-30);
  }
}

} // namespace
