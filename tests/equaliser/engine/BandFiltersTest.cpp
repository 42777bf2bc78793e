/*
 * Checks one EqStage on its own, without the engine around it: coefficients, parameter clamping,
 * bypass and flushing of tiny values. Parameters go in through SetParameter in plain units,
 * Process filters a buffer in place, and SignalState exposes the twelve filter memories. Each test
 * builds its own stage, but the steps inside a test build on the state left by earlier ones.
 */
#include "EngineTestSupport.h"
#include "equaliser/engine/EqStage.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr double kStageRate = 4 * 44100.0;

TEST(BandFilters, CoefficientsAtHostRate44100) {
  EqStage stage(kStageRate);
  stage.SetParameter(kLowShelfFreq, 155.0);
  // The two Mid and High Shelf frequencies below are in kHz, while the Low Shelf and High Pass
  // ones are in Hz.
  stage.SetParameter(kLowShelfGain, 12.0); // +6 dB per stage
  stage.SetParameter(kMidFreq, 4.1);
  stage.SetParameter(kMidGain, 12.0);
  stage.SetParameter(kHighShelfFreq, 11.0);
  stage.SetParameter(kHighShelfGain, 12.0);
  stage.SetParameter(kHighPassFreq, 1000.0);

  const auto ls = stage.LowShelf().Load();
  // The expected values have six decimals, so 5e-7 allows just their rounding. They also agree
  // with each other: b0 = (1 - 0.992654) / 2 = 0.003673.
  EXPECT_NEAR(ls.gain, 1.995262, 5e-7);
  EXPECT_NEAR(ls.a1, 0.992654, 5e-7);
  EXPECT_NEAR(ls.b0, 0.003673, 5e-7);
  EXPECT_DOUBLE_EQ(stage.LowShelf().GainDb(), 6.0);

  const auto hs = stage.HighShelf().Load();
  EXPECT_NEAR(hs.a1, 0.741247, 5e-7);
  EXPECT_NEAR(hs.b0, 0.870624, 5e-7);

  const auto pk = stage.Peak().Load();
  EXPECT_NEAR(pk.beta, 0.427559, 5e-7);
  EXPECT_NEAR(pk.gamma, 0.917685, 5e-7);
  EXPECT_NEAR(pk.h, 0.036221, 5e-7);

  const auto hp = stage.HighPass().Load();
  EXPECT_NEAR(hp.beta, 0.476102, 5e-7);
  EXPECT_NEAR(hp.gamma, 0.975483, 5e-7);
  EXPECT_NEAR(hp.a, 0.487896, 5e-7);
}

TEST(BandFilters, FrequencyAndGainAreClamped) {
  // A host rate of 8 kHz runs the stage at 32 kHz: the maximum is 15999 Hz.
  EqStage stage(32000.0);
  // 16 kHz is 16000 Hz, just over the limit of half the stage rate less 1 Hz: 32000 / 2 - 1 =
  // 15999.
  stage.SetParameter(kHighShelfFreq, 16.0);
  EXPECT_DOUBLE_EQ(stage.HighShelf().Frequency(), 15999.0);
  stage.SetParameter(kLowShelfFreq, 0.01);
  EXPECT_DOUBLE_EQ(stage.LowShelf().Frequency(), 0.1);
  stage.SetParameter(kHighPassFreq, 1.0);
  EXPECT_DOUBLE_EQ(stage.HighPass().Frequency(), 5.0);
  stage.SetParameter(kMidGain, 60.0); // 30 dB per stage
  EXPECT_DOUBLE_EQ(stage.Peak().GainDb(), 20.0);
  EXPECT_NEAR(stage.Peak().GainLinear(), 10.0, 1e-12);
  stage.SetParameter(kHighShelfGain, -60.0);
  EXPECT_DOUBLE_EQ(stage.HighShelf().GainDb(), -20.0);
}

TEST(BandFilters, LoweredRateClampsFrequencyAndRaisingDoesNotRestoreIt) {
  EqStage stage(4 * 48000.0);
  stage.SetParameter(kMidFreq, 8.0);
  stage.SetSampleRate(4 * 3000.0); // maximum 5999 Hz
  EXPECT_DOUBLE_EQ(stage.Peak().Frequency(), 5999.0);
  EXPECT_DOUBLE_EQ(stage.Peak().MaxFrequency(), 5999.0);
  // The clamp overwrote the stored 8000 Hz, so a higher rate recomputes omega from 5999 Hz; only
  // setting the parameter again brings 8000 back.
  stage.SetSampleRate(4 * 48000.0);
  EXPECT_DOUBLE_EQ(stage.Peak().Frequency(), 5999.0);
  EXPECT_DOUBLE_EQ(stage.Peak().Omega(), 2.0 * M_PI * 5999.0 / (4 * 48000.0));
  stage.SetParameter(kMidFreq, 8.0);
  EXPECT_DOUBLE_EQ(stage.Peak().Frequency(), 8000.0);
}

TEST(BandFilters, BypassedFiltersLeaveBufferAndStateAlone) {
  EqStage stage(kStageRate);
  for (int index : {kLowShelfGain, kMidGain, kHighShelfGain})
    stage.SetParameter(index, 9.0);
  // Fills the filter memories first: with all of them zero, a bypass that cleared them would pass
  // too.
  std::vector<double> warmUp = Noise(256, 1, 1.0);
  stage.Process(warmUp.data(), 256);
  const auto before = stage.SignalState();

  for (int index : {kLowShelfBypass, kMidBypass, kHighShelfBypass, kHighPassBypass})
    stage.SetParameter(index, 1.0);
  const std::vector<double> input = Noise(512, 2, 1.0);
  std::vector<double> buffer = input;
  stage.Process(buffer.data(), 512);
  EXPECT_EQ(buffer, input);
  EXPECT_EQ(stage.SignalState(), before);

  // Un-bypassing one filter resumes it from the frozen state.
  stage.SetParameter(kMidBypass, 0.0);
  // The buffer still equals the input here, so any difference afterwards comes from the peak
  // filter alone.
  stage.Process(buffer.data(), 512);
  EXPECT_NE(buffer, input);
  const auto after = stage.SignalState();
  EXPECT_EQ(after[0], before[0]); // low shelf still frozen
  EXPECT_NE(after[4], before[4]); // peak moved
}

TEST(BandFilters, SilenceAndVanishingSignalsLeaveNoDenormals) {
  EqStage stage(kStageRate);
  for (int index : {kLowShelfGain, kMidGain, kHighShelfGain})
    stage.SetParameter(index, 12.0);
  std::vector<double> buffer(4096, 0.0);
  stage.Process(buffer.data(), 4096);
  for (double s : stage.SignalState())
    EXPECT_EQ(s, 0.0);

  // A signal far below the flush constant leaves no residue in the recursive
  // states; this fails if the compiler folds the flush away.
  std::vector<double> tiny(4096, 1e-40);
  // Adding 1e-40 to 1e-18 rounds back to 1e-18, as doubles there lie about 2e-34 apart, so
  // subtracting 1e-18 again gives exactly zero.
  stage.Process(tiny.data(), 4096);
  const auto s = stage.SignalState();
  for (int i : {1, 4, 5, 7, 10, 11})
    EXPECT_EQ(s[i], 0.0) << "recursive state " << i;

  // An impulse decays through the states without ever becoming subnormal.
  std::vector<double> impulse(100000, 0.0);
  impulse[0] = 1.0;
  stage.Process(impulse.data(), 100000);
  for (double x : impulse)
    ASSERT_NE(std::fpclassify(x), FP_SUBNORMAL);
  for (double x : stage.SignalState()) {
    EXPECT_NE(std::fpclassify(x), FP_SUBNORMAL);
    // Far below the 1e-18 flush constant, so a residue of that size stuck in a state would fail.
    EXPECT_LT(std::fabs(x), 1e-30);
  }
}

} // namespace
