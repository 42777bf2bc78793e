#include "equaliser/engine/HalfBandFilter.h"

#include "EngineTestSupport.h"
#include "equaliser/engine/Oversampler.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(HalfBandFilter, DesignedCoefficientsFor8And001) {
  const double expected[8] = {0.077115, 0.265969, 0.482071, 0.665104,
                              0.796820, 0.884102, 0.941251, 0.982005};
  const HalfBandFilter filter(8, 0.01);
  ASSERT_EQ(filter.CoefCount(), 8);
  for (int i = 0; i < 8; ++i)
    EXPECT_NEAR(filter.Coefs()[i], expected[i], 5e-7) << i;
  for (int i = 8; i < HalfBandFilter::kMaxCoefs; ++i)
    EXPECT_EQ(filter.Coefs()[i], 0.0);
}

TEST(HalfBandFilter, ConstantSettlesToItselfUpAndDown) {
  HalfBandFilter up(8, 0.01);
  std::vector<double> in(2000, 0.7), out(4000);
  up.Upsample(out.data(), in.data(), 2000);
  EXPECT_NEAR(out[3998], 0.7, 1e-12);
  EXPECT_NEAR(out[3999], 0.7, 1e-12);

  HalfBandFilter down(8, 0.01);
  std::vector<double> high(4000, -0.3), low(2000);
  down.Downsample(low.data(), high.data(), 2000);
  EXPECT_NEAR(low[1999], -0.3, 1e-12);
}

TEST(Oversampler, LowSineComesBackWithTheFiltersDelay) {
  Oversampler os;
  const int n = 4096;
  std::vector<double> in(n), out(n);
  const double w = 2.0 * M_PI * 1000.0 / 48000.0;
  for (int i = 0; i < n; ++i)
    in[i] = 0.5 * std::sin(w * i);
  os.Upsample(in.data(), n);
  // The 4x signal holds the same tone at a quarter of the frequency per sample.
  const std::vector<double> high(os.BufferB(), os.BufferB() + 4 * n);
  EXPECT_NEAR(PeakOf(high, 8000, 4 * n), 0.5, 1e-3);
  os.Downsample(n);
  std::copy(os.BufferB(), os.BufferB() + n, out.begin());

  // Find the delay (in host samples, fractional) that best aligns the output.
  int bestLag = 0;
  double bestError = 1e9;
  for (int lag = 0; lag < 16; ++lag) {
    double error = 0.0;
    for (int i = 2000; i < n; ++i)
      error = std::max(error, std::fabs(out[i] - in[i - lag]));
    if (error < bestError) bestError = error, bestLag = lag;
  }
  EXPECT_LE(bestLag, 8); // a few samples of group delay at 1 kHz
  // Amplitude is kept; the residue is the fractional part of the delay.
  EXPECT_NEAR(Amplitude(out, 2080, 4096, 1000.0, 48000.0), 0.5, 1e-4);
  double correlation = 0.0, energy = 0.0;
  for (int i = 2000; i < n; ++i) {
    correlation += out[i] * in[i - bestLag];
    energy += in[i - bestLag] * in[i - bestLag];
  }
  EXPECT_GT(correlation / energy, 0.9);
}

TEST(HalfBandFilter, ToneNearHalfTheHighRateIsStronglyAttenuated) {
  HalfBandFilter down(8, 0.01);
  const int n = 8000;
  std::vector<double> high(2 * n), low(n);
  for (int i = 0; i < 2 * n; ++i)
    high[i] = std::sin(M_PI * 0.9 * i); // 0.45 of the high rate
  down.Downsample(low.data(), high.data(), n);
  EXPECT_LT(PeakOf(low, n / 2, n), 1e-3); // below -60 dB
}

TEST(HalfBandFilter, DecayingSignalNeverTurnsSubnormal) {
  // The flush quantises recursive values to steps of about 2e-34 (one unit in
  // the last place of 1e-18): states stay within a few of those steps or at zero, never subnormal.
  HalfBandFilter up(8, 0.01);
  std::vector<double> in(20000, 0.0), out(40000);
  in[0] = 1.0;
  up.Upsample(out.data(), in.data(), 20000);
  for (int k = 0; k < 8; ++k) {
    EXPECT_LT(std::fabs(up.YState()[k]), 1e-30);
    EXPECT_NE(std::fpclassify(up.YState()[k]), FP_SUBNORMAL);
  }
  for (double x : out)
    ASSERT_NE(std::fpclassify(x), FP_SUBNORMAL);
}

TEST(HalfBandFilter, SilenceKeepsStatesAtExactZero) {
  HalfBandFilter down(8, 0.01);
  std::vector<double> in(2000, 0.0), out(1000, 1.0);
  down.Downsample(out.data(), in.data(), 1000);
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(down.YState()[k], 0.0);
  EXPECT_EQ(out, std::vector<double>(1000, 0.0));
}

} // namespace
