#include "equaliser/engine/DcBlocker.h"
#include "equaliser/engine/SaturateBlock.h"
#include "equaliser/engine/TransientShaper.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr double kRate = 4 * 44100.0;

TEST(SaturateBlock, LimitsAndZero) {
  std::vector<double> v = {std::atan(1e300), std::atan(-1e300), 0.0};
  SaturateBlock(v.data(), 3, 3.0);
  EXPECT_NEAR(v[0], 0.98307, 5e-6);
  EXPECT_NEAR(v[1], -1.09025, 5e-6);
  EXPECT_EQ(v[2], 0.0);
  // Slope 3 / 1.9 at zero: small signals are amplified, and the curve is asymmetric.
  EXPECT_NEAR(SaturateSample(1e-6, 3.0) / 1e-6, 3.0 / 1.9, 1e-5);
  EXPECT_GT(-SaturateSample(-0.5, 3.0), SaturateSample(0.5, 3.0));
}

TEST(DcBlocker, CoefficientAndDecayOfAConstant) {
  DcBlocker blocker(15.0, kRate);
  EXPECT_NEAR(blocker.Coef(), 0.999466, 5e-7);
  // One time constant (1 / (2 pi 15) s) brings a step down to about 1/e.
  const int tau = static_cast<int>(std::lround(kRate / (2.0 * M_PI * 15.0)));
  std::vector<double> v(10 * tau, 0.8);
  blocker.Process(v.data(), static_cast<int>(v.size()));
  EXPECT_EQ(v[0], 0.8);
  EXPECT_NEAR(v[tau] / 0.8, std::exp(-1.0), 2e-3);
  EXPECT_LT(std::fabs(v.back()), 0.8 * 1e-4);
  blocker.SetSampleRate(4 * 48000.0);
  EXPECT_NEAR(blocker.Coef(), 1.0 - 2.0 * M_PI * 15.0 / 192000.0, 1e-15);
  EXPECT_EQ(blocker.X1(), 0.8); // state kept
}

TEST(TransientShaper, CoefficientsAndExponents) {
  const TransientShaper shaper(0.25, 0.75, kRate);
  const auto s = shaper.LoadSettings();
  EXPECT_NEAR(s.mediumCoef, 0.999830, 5e-7);
  EXPECT_NEAR(s.fastCoef, 0.992939, 5e-7);
  EXPECT_NEAR(s.slowCoef, 0.999983, 5e-7);
  EXPECT_EQ(s.fastExponent, -0.5);
  EXPECT_EQ(s.slowExponent, 1.0);
}

TEST(TransientShaper, SilenceKeepsStateAtZero) {
  TransientShaper shaper(0.25, 0.75, kRate);
  std::vector<double> l(1000, 0.0), r(1000, 0.0);
  shaper.ProcessStereo(l.data(), r.data(), 1000, 1.0);
  EXPECT_EQ(shaper.State().medium, 0.0);
  EXPECT_EQ(shaper.State().fast, 0.0);
  EXPECT_EQ(shaper.State().slow, 0.0);
  EXPECT_EQ(shaper.State().gain, 0.0);
  for (double x : l)
    EXPECT_EQ(x, 0.0);
}

// A 1 kHz tone that starts at sample 0 and stops at `stop`.
std::vector<double> Burst(int total, int stop, double amplitude) {
  std::vector<double> v(total, 0.0);
  for (int i = 0; i < stop; ++i)
    v[i] = amplitude * std::sin(2.0 * M_PI * 1000.0 * i / kRate);
  return v;
}

TEST(TransientShaper, LowersTheAttackAndRaisesTheTail) {
  const int total = 200000;
  const std::vector<double> dry = Burst(total, 100000, 0.5);
  std::vector<double> wet = dry;
  TransientShaper shaper(0.25, 0.75, kRate);
  shaper.ProcessMono(wet.data(), total, 1.0);

  auto peakRatio = [&](int from, int to) {
    double w = 0.0, d = 0.0;
    for (int i = from; i < to; ++i)
      w = std::max(w, std::fabs(wet[i])), d = std::max(d, std::fabs(dry[i]));
    return w / d;
  };
  EXPECT_LT(peakRatio(0, 2000), 0.8);               // the attack is lowered
  EXPECT_NEAR(peakRatio(95000, 100000), 1.0, 0.05); // settled towards unity

  // A quieter tail after the loud passage: the medium envelope falls faster
  // than the slow one, so the gain s / m lifts the tail.
  std::vector<double> tail = Burst(total, total, 0.05);
  std::copy(dry.begin(), dry.begin() + 100000, tail.begin());
  std::vector<double> lifted = tail;
  TransientShaper second(0.25, 0.75, kRate);
  second.ProcessMono(lifted.data(), total, 1.0);
  for (int i : {110000, 120000, 150000})
    EXPECT_GT(lifted[i] / tail[i], 1.2) << i;
  EXPECT_GT(second.State().slow, second.State().medium);
}

TEST(TransientShaper, StereoAppliesOneGainToBothChannels) {
  const int total = 20000;
  std::vector<double> left = Burst(total, total, 0.9);
  std::vector<double> right(total);
  for (int i = 0; i < total; ++i)
    right[i] = 0.1 * std::cos(2.0 * M_PI * 300.0 * i / kRate) + 0.2;
  const std::vector<double> dryL = left, dryR = right;
  TransientShaper shaper(0.25, 0.75, kRate);
  shaper.ProcessStereo(left.data(), right.data(), total, 1.0);
  int compared = 0;
  for (int i = 0; i < total; ++i) {
    if (std::fabs(dryL[i]) < 1e-3) continue;
    EXPECT_NEAR(left[i] / dryL[i], right[i] / dryR[i], 1e-12) << i;
    ++compared;
  }
  EXPECT_GT(compared, total / 2);
  EXPECT_LT(right[100] / dryR[100], 0.8); // the left transient lowered the right channel too
}

} // namespace
